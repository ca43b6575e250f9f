// Commands of the household's stock articles, its autonomy and its
// expiry list: argument reading and the household lock; the records and
// their SQL live in moteur/objets, the figures in moteur/notifications.
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/notifications/echeances.h"
#include "moteur/notifications/faits_foyer.h"
#include "moteur/objets/articles_stock.h"

namespace tarvik::app {

namespace {

objets::ArticleStock lire_article(const Arguments& arguments) {
    const Enregistrement e(arguments, "article");
    objets::ArticleStock a;
    a.id = e.optionnel<std::int64_t>("id");
    a.categorie = e.requis<std::string>("categorie");
    a.nom = e.requis<std::string>("nom");
    a.quantite = e.requis<double>("quantite");
    a.unite = e.requis<std::string>("unite");
    a.emplacement = e.requis<std::string>("emplacement");
    a.peremption = e.optionnel<std::string>("peremption");
    a.litres_par_unite = e.optionnel<double>("litres_par_unite");
    a.kcal_par_unite = e.optionnel<double>("kcal_par_unite");
    return a;
}

// The row a take-out or put-back changed, so that a page redraws that row alone.
nlohmann::ordered_json article_change(base::Connexion& connexion, std::int64_t id) {
    const auto article = objets::charger_article_stock(connexion, id);
    return article ? objets::serialiser_article_stock(*article) : nlohmann::ordered_json(nullptr);
}

}  // namespace

void enregistrer_commandes_stocks(RegistreCommandes& registre) {
    registre.enregistrer("stocks", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto articles =
            sous_verrou_foyer(c, [](base::Connexion& connexion) { return objets::charger_articles_stock(connexion); });
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        for (const auto& a : articles) liste.push_back(objets::serialiser_article_stock(a));
        return liste;
    });

    registre.enregistrer("enregistrer_article_stock", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto article = lire_article(c.arguments);
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return nlohmann::json(objets::enregistrer_article_stock(connexion, article));
        });
    });

    registre.enregistrer("supprimer_article_stock", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            objets::supprimer_article_stock(connexion, id);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("consommer", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto quantite = c.arguments.requis<double>("quantite");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            objets::consommer_article(connexion, id, quantite);
            return article_change(connexion, id);
        });
    });

    registre.enregistrer("remettre", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto quantite = c.arguments.requis<double>("quantite");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            objets::remettre_article(connexion, id, quantite);
            return article_change(connexion, id);
        });
    });

    registre.enregistrer("autonomie", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto autonomie = sous_verrou_foyer(
            c, [](base::Connexion& connexion) { return notifications::calculer_autonomie_foyer(connexion); });
        return notifications::autonomie_foyer_en_json(autonomie);
    });

    registre.enregistrer("peremptions", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto jours = c.arguments.requis<std::int64_t>("jours");
        const auto lignes = sous_verrou_foyer(
            c, [&](base::Connexion& connexion) { return notifications::echeances_foyer(connexion, jours); });
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        for (const auto& l : lignes) liste.push_back(notifications::echeance_foyer_en_json(l));
        return liste;
    });
}

}  // namespace tarvik::app
