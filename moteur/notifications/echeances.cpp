#include "moteur/notifications/echeances.h"

#include <algorithm>
#include <map>

#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/services_foyer.h"

namespace tarvik::notifications {

std::vector<EcheanceFoyer> echeances_foyer(base::Connexion& connexion, std::int64_t horizon, const Horloge& horloge) {
    return echeances_foyer(connexion, objets::charger_articles_stock(connexion), horizon, horloge);
}

std::vector<EcheanceFoyer> echeances_foyer(base::Connexion& connexion, const std::vector<objets::ArticleStock>& articles,
                                           std::int64_t horizon, const Horloge& horloge) {
    const auto aujourdhui = objets::jours_depuis_epoque(horloge);
    std::vector<EcheanceFoyer> liste;
    // What is due after the horizon is never built.
    const auto ajouter_jours = [&](EcheanceFoyer e, const std::string& date, std::int64_t jours) {
        if (jours > horizon) return;
        e.peremption = date;
        e.jours_restants = jours;
        liste.push_back(std::move(e));
    };
    const auto ajouter = [&](EcheanceFoyer e, const std::string& date) {
        if (const auto jour = foyer::lire_date_iso(date)) ajouter_jours(std::move(e), date, *jour - aujourdhui);
    };

    for (const auto& a : articles) {
        if (!(a.quantite > 0)) continue;
        const auto& date = a.peremption ? a.peremption : a.peremption_estimee;
        if (!date) continue;
        const auto jour = foyer::lire_date_iso(*date);
        if (!jour || *jour - aujourdhui > horizon) continue;
        EcheanceFoyer e;
        e.origine = "Stock";
        e.nom = a.nom;
        e.article = a.nom;
        e.lieu = "stock";
        e.estimee = !a.peremption;
        ajouter_jours(std::move(e), *date, *jour - aujourdhui);
    }

    std::map<std::int64_t, std::string> prenoms;
    for (const auto& m : foyer::charger_membres(connexion))
        if (m.id) prenoms[*m.id] = m.prenom;
    const auto genres = objets::services_genres_sac();
    for (const auto& a : foyer::lire_articles_sac(connexion, &genres, horloge)) {
        const auto prenom = prenoms.find(a.membre_id);
        if (prenom == prenoms.end()) continue;
        EcheanceFoyer base;
        base.membre_id = a.membre_id;
        base.origine = std::string(a.leger ? "Sac léger" : "Sac") + " de " + prenom->second;
        base.nom = a.nom;
        base.article = a.nom;
        base.porteur = prenom->second;
        base.lieu = "sac";
        base.sac_leger = a.leger;
        // The bag list's own day counts: the database reads more date
        // shapes than a calendar date, and counts days in its own way.
        if (a.peremption) {
            if (a.jours_avant_peremption) ajouter_jours(base, *a.peremption, *a.jours_avant_peremption);
        } else if (a.peremption_estimee) {
            auto e = base;
            e.estimee = true;
            ajouter(std::move(e), *a.peremption_estimee);
        }
        if (a.energie_echeance && a.jours_avant_energie) {
            const bool piles = a.nature.energie == "piles";
            auto libelle = a.batterie_modele ? a.nom + " (" + *a.batterie_modele + ")" : a.nom;
            auto e = base;
            e.energie = piles ? "piles" : "batterie";
            e.nom = libelle + " : " + (piles ? "piles à changer" : "batterie à recharger");
            e.article = std::move(libelle);
            ajouter_jours(std::move(e), *a.energie_echeance, *a.jours_avant_energie);
        }
    }

    std::stable_sort(liste.begin(), liste.end(),
                     [](const EcheanceFoyer& x, const EcheanceFoyer& y) { return x.jours_restants < y.jours_restants; });
    return liste;
}

nlohmann::ordered_json echeance_foyer_en_json(const EcheanceFoyer& e) {
    const auto texte = [](const std::optional<std::string>& t) {
        return t ? nlohmann::ordered_json(*t) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json j;
    j["origine"] = e.origine;
    j["nom"] = e.nom;
    j["peremption"] = e.peremption;
    j["jours_restants"] = e.jours_restants;
    j["lieu"] = e.lieu;
    j["porteur"] = texte(e.porteur);
    j["article"] = e.article;
    j["energie"] = texte(e.energie);
    j["sac_leger"] = e.sac_leger;
    j["estimee"] = e.estimee;
    return j;
}

}  // namespace tarvik::notifications
