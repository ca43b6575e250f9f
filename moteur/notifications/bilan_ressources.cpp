#include "moteur/notifications/bilan_ressources.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "moteur/calculs/ressources.h"
#include "moteur/commun/texte.h"
#include "moteur/commun/tri.h"
#include "moteur/foyer/operation.h"
#include "moteur/objets/quantites.h"

namespace tarvik::notifications {

namespace {

using json = nlohmann::ordered_json;

// Litres in one unit of a water line: a bare "L" unit counts as one litre.
double litres_par_unite(const objets::ArticleStock& a) {
    if (a.litres_par_unite) return *a.litres_par_unite;
    return a.unite == "L" ? 1.0 : 0.0;
}

json nombre_ou_nul(const std::optional<double>& v) {
    return v && std::isfinite(*v) ? json(*v) : json(nullptr);
}

json nombre(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

BilanRessources bilan_operation(base::Connexion& connexion, AutonomieFoyer autonomie,
                                std::vector<objets::ArticleStock> articles,
                                const std::function<std::vector<objets::RythmeConsommation>(std::uint32_t)>& rythmes) {
    BilanRessources bilan;
    bilan.autonomie = std::move(autonomie);
    const auto fenetre = static_cast<std::uint32_t>(foyer::fenetre_jours_operation(connexion));
    bilan.fenetre_jours = fenetre;
    const std::string modificateur = "-" + std::to_string(fenetre) + " days";

    // One grouped read instead of one sum per article.
    std::map<std::int64_t, double> sorties;
    auto r = connexion.preparer(
        "SELECT article_id, coalesce(sum(quantite), 0) FROM consommations "
        "WHERE le > date('now', ?1) AND article_id IS NOT NULL GROUP BY article_id");
    r.lier(1, std::string_view(modificateur));
    while (r.pas()) sorties[r.entier(0)] = r.reel(1);

    bilan.articles.reserve(articles.size());
    for (auto& article : articles) {
        LigneRessource l;
        if (article.id)
            if (auto it = sorties.find(*article.id); it != sorties.end()) l.consomme = it->second;
        l.article = std::move(article);
        bilan.articles.push_back(std::move(l));
    }
    for (auto& rythme : rythmes(fenetre)) {
        LigneRessource l;
        l.article = std::move(rythme.article);
        l.consomme = rythme.quantite_sortie;
        l.inventaire = InventaireLigne{rythme.habitation_id, std::move(rythme.genre), std::move(rythme.format)};
        bilan.articles.push_back(std::move(l));
    }
    trier_stable_par_positions(bilan.articles, [](const LigneRessource& a, const LigneRessource& b) {
        if (a.article.categorie != b.article.categorie) return a.article.categorie < b.article.categorie;
        const bool da = a.article.peremption.has_value(), db = b.article.peremption.has_value();
        if (da != db) return da;
        return da && *a.article.peremption < *b.article.peremption;
    });

    auto jour = connexion.preparer("SELECT date('now')");
    jour.pas();
    const std::string aujourdhui = jour.texte(0);

    const auto& af = bilan.autonomie;
    std::set<std::string> categories_servies;
    for (auto& l : bilan.articles) {
        const auto& a = l.article;
        const double par_jour = l.consomme / fenetre;
        if (par_jour > 0) l.jours_au_rythme = a.quantite / par_jour;
        if (a.categorie == "eau") {
            const double lpu = litres_par_unite(a);
            if (lpu > 0 && af.litres_eau_par_jour > 0) l.jours_pour_le_foyer = a.quantite * lpu / af.litres_eau_par_jour;
            bilan.litres_consommes += l.consomme * lpu;
        } else if (a.categorie == "nourriture") {
            const double kcal = a.kcal_par_unite.value_or(0);
            if (kcal > 0 && af.kcal_par_jour > 0) l.jours_pour_le_foyer = a.quantite * kcal / af.kcal_par_jour;
            bilan.kcal_consommees += l.consomme * kcal;
        }
        l.perime = a.peremption && *a.peremption < aujourdhui;
        if (a.peremption && !l.perime && a.quantite > 0 && !categories_servies.contains(a.categorie)) {
            l.en_premier = true;
            categories_servies.insert(a.categorie);
        }
    }
    if (bilan.litres_consommes > 0) bilan.jours_eau_au_rythme = af.litres_eau / (bilan.litres_consommes / fenetre);
    if (bilan.kcal_consommees > 0)
        bilan.jours_nourriture_au_rythme = af.kcal / (bilan.kcal_consommees / fenetre);
    return bilan;
}

}  // namespace

BilanRessources verifier_operation(base::Connexion& connexion, const Horloge& horloge) {
    return verifier_operation(connexion, calculer_autonomie_foyer(connexion, horloge));
}

BilanRessources verifier_operation(base::Connexion& connexion, AutonomieFoyer autonomie) {
    return bilan_operation(connexion, std::move(autonomie), objets::charger_articles_stock(connexion),
                           [&connexion](std::uint32_t jours) { return objets::rythmes_consommation(connexion, jours); });
}

BilanRessources verifier_operation(base::Connexion& connexion, const FaitsFoyer& faits,
                                   const std::vector<foyer::Habitation>& habitations) {
    return bilan_operation(connexion, faits.autonomie, faits.articles, [&](std::uint32_t jours) {
        return objets::rythmes_consommation(connexion, jours, habitations, *faits.objets);
    });
}

std::vector<std::string> articles_critiques(const std::vector<LigneRessource>& lignes, foyer::Territoire territoire) {
    std::vector<std::string> noms;
    for (const auto& l : lignes) {
        if (noms.size() == 3) break;
        if (!l.jours_au_rythme || !(*l.jours_au_rythme < 2.0) || !(l.article.quantite > 0)) continue;
        if (est_blanc(l.article.nom) && l.inventaire)
            noms.push_back(calculs::libelle_catalogue(territoire, l.inventaire->genre));
        else
            noms.push_back(l.article.nom);
    }
    return noms;
}

std::optional<std::string> dernier_point_carnet(base::Connexion& connexion, const std::string& debut) {
    auto r = connexion.preparer("SELECT max(le) FROM carnet_de_bord WHERE evenement_debut = ?1");
    r.lier(1, debut);
    if (!r.pas() || r.est_nul(0)) return std::nullopt;
    return r.texte(0);
}

std::optional<std::int64_t> minutes_depuis(base::Connexion& connexion, const std::string& moment) {
    auto r = connexion.preparer("SELECT CAST(round((julianday('now') - julianday(?1)) * 1440) AS INTEGER)");
    r.lier(1, moment);
    if (!r.pas() || r.est_nul(0)) return std::nullopt;
    return r.entier(0);
}

json ligne_ressource_en_json(const LigneRessource& l) {
    json inventaire = nullptr;
    if (l.inventaire)
        inventaire = {{"habitation_id", l.inventaire->habitation_id},
                      {"genre", l.inventaire->genre},
                      {"format", l.inventaire->format}};
    return {{"article", objets::serialiser_article_stock(l.article)},
            {"consomme", nombre(l.consomme)},
            {"jours_au_rythme", nombre_ou_nul(l.jours_au_rythme)},
            {"jours_pour_le_foyer", nombre_ou_nul(l.jours_pour_le_foyer)},
            {"en_premier", l.en_premier},
            {"perime", l.perime},
            {"inventaire", std::move(inventaire)}};
}

json bilan_ressources_en_json(const BilanRessources& b) {
    json lignes = json::array();
    for (const auto& l : b.articles) lignes.push_back(ligne_ressource_en_json(l));
    return {{"autonomie", autonomie_foyer_en_json(b.autonomie)},
            {"fenetre_jours", b.fenetre_jours},
            {"litres_consommes", nombre(b.litres_consommes)},
            {"kcal_consommees", nombre(b.kcal_consommees)},
            {"jours_eau_au_rythme", nombre_ou_nul(b.jours_eau_au_rythme)},
            {"jours_nourriture_au_rythme", nombre_ou_nul(b.jours_nourriture_au_rythme)},
            {"articles", std::move(lignes)}};
}

}  // namespace tarvik::notifications
