// Commands of the members' go-bags: the bag view, items, recommended lists,
// carriers, volumes and checks. Each holds the household lock for all of its
// database work; writes are refused while the in-memory stand-in is in
// place. The object catalogue completes the view by registering a
// foyer::ServicesGenresSac state.
#include <mutex>

#include "app/commandes/langue.h"
#include "app/commandes/toutes.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/listes_sac.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/porteurs_sac.h"
#include "moteur/foyer/sac_membre.h"

#include "app/foyer/acces_foyer.h"

namespace tarvik::app {

namespace {

using foyer::EtatFoyer;
using Json = nlohmann::ordered_json;

// A flag that may be absent (false) but not null.
bool drapeau(const Enregistrement& e, const nlohmann::json& objet, const char* champ) {
    if (const auto it = objet.find(champ); it != objet.end() && it->is_null())
        throw e.erreur(champ, "booléen attendu", "boolean expected");
    return e.ou<bool>(champ, false);
}

foyer::PilesAppareil lire_piles(const Enregistrement& e, const nlohmann::json& piles) {
    if (!piles.is_object()) throw e.erreur("piles", "objet attendu", "object expected");
    auto champ = [&]<class T>(const char* cle, bool requis) -> std::optional<T> {
        const auto it = piles.find(cle);
        const std::string nom = std::string("piles.") + cle;
        auto v = detail::lire_valeur<T>(it == piles.end() ? nullptr : &*it,
                                        [&](const char* fr, const char* en) { return e.erreur(nom, fr, en); });
        if (!v && requis) throw e.erreur(nom, "champ manquant", "missing field");
        return v;
    };
    foyer::PilesAppareil p;
    p.format = *champ.template operator()<std::string>("format", true);
    p.chimie = *champ.template operator()<std::string>("chimie", true);
    p.par_jeu = *champ.template operator()<std::int64_t>("par_jeu", true);
    p.rechange = *champ.template operator()<std::int64_t>("rechange", true);
    p.heures_par_jeu = champ.template operator()<double>("heures_par_jeu", false);
    p.consommation_ma = champ.template operator()<double>("consommation_ma", false);
    return p;
}

foyer::ArticleSac lire_article(const Arguments& arguments) {
    const Enregistrement e(arguments, "article");
    const auto& objet = arguments.objet("article");
    foyer::ArticleSac a;
    a.id = e.optionnel<std::int64_t>("id");
    a.membre_id = e.requis<std::int64_t>("membre_id");
    a.nom = e.requis<std::string>("nom");
    a.quantite = e.requis<double>("quantite");
    a.poids_g = e.optionnel<double>("poids_g");
    a.peremption = e.optionnel<std::string>("peremption");
    a.present = e.requis<bool>("present");
    a.litres = e.optionnel<double>("litres");
    a.energie_le = e.optionnel<std::string>("energie_le");
    if (const auto piles = e.optionnel<nlohmann::json>("piles")) a.piles = lire_piles(e, *piles);
    a.batterie_modele = e.optionnel<std::string>("batterie_modele");
    a.confie = drapeau(e, objet, "confie");
    a.leger = drapeau(e, objet, "leger");
    return a;
}

}  // namespace

void enregistrer_commandes_sacs(RegistreCommandes& registre) {
    registre.enregistrer("sac", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("membreId");
        const auto leger = c.arguments.optionnel<bool>("leger").value_or(false);
        const auto genres = c.etats.chercher<foyer::ServicesGenresSac>();
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            const auto sac = foyer::lire_sac_membre(connexion, id, leger, genres.get());
            return sac ? foyer::sac_membre_en_json(*sac, langue_interface()) : Json();
        });
    });

    registre.enregistrer("enregistrer_article_sac", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto article = lire_article(c.arguments);
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return nlohmann::json(foyer::ecrire_article_sac(connexion, article));
        });
    });

    registre.enregistrer("supprimer_article_sac", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            foyer::supprimer_article_sac(connexion, id);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("remplir_liste_de_depart", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("membreId");
        const auto formule = c.arguments.optionnel<std::string>("formule").value_or("complet");
        const auto leger = c.arguments.optionnel<bool>("leger").value_or(false);
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return nlohmann::json(foyer::remplir_liste_de_depart(connexion, id, formule, leger));
        });
    });

    registre.enregistrer("liste_conseillee_sac", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("membreId");
        const auto leger = c.arguments.requis<bool>("leger");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            Json liste = Json::array();
            for (const auto& a : foyer::liste_conseillee_sac(connexion, id, leger))
                liste.push_back(foyer::article_conseille_en_json(a));
            return liste;
        });
    });

    registre.enregistrer("definir_porteur", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("membreId");
        const auto porteur = c.arguments.optionnel<std::int64_t>("porteurId");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            foyer::definir_porteur(connexion, id, porteur);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("definir_volume_sac", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("membreId");
        const auto litres = c.arguments.requis<double>("litres");
        const auto leger = c.arguments.optionnel<bool>("leger").value_or(false);
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            foyer::definir_volume_sac(connexion, id, litres, leger);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("marquer_sac_verifie", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("membreId");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            foyer::marquer_sac_verifie(connexion, id);
            return nlohmann::json(nullptr);
        });
    });
}

}  // namespace tarvik::app
