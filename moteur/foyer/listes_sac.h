// Recommended go-bag lists: what each item text means (perishable, water,
// energy kind, advice), its default weight, the lists of a member's age
// band in the household's territory with the items of the hazards its places
// face, and the filling of a bag from them. The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::foyer {

struct NatureArticle {
    bool perissable = false;
    bool eau = false;
    std::optional<std::string> energie;  // "piles" or "batterie"
    std::optional<std::string> conseil;
    std::optional<std::string> conseil_cle;
};

nlohmann::ordered_json nature_en_json(const NatureArticle& nature);

// Known texts take their table values; any other text is perishable and is
// read for water and battery words.
NatureArticle nature_article(std::string_view nom);
std::optional<double> poids_par_defaut(std::string_view nom);
bool est_article_conseille(std::string_view nom);
// True when `nom` is, byte for byte, an item of a built-in list or hazard
// list of any territory.
bool est_article_sac_integre(std::string_view nom);

// The litres of one unit that a free item text states ("Eau 1,5 L",
// "Water 500 ml"): none for a text of the lists, whose tables say it, and
// for a text stating no volume, several, or a range.
std::optional<double> litres_du_nom(std::string_view nom);

// Recommended quantity and litres per unit of a water item of the lists.
struct EauConseillee {
    double quantite = 1;
    std::optional<double> litres;
};
std::optional<EauConseillee> eau_conseillee(std::string_view nom);

struct ArticleConseille {
    std::string nom;
    double quantite = 1;
    std::optional<double> litres;
    std::optional<double> poids_g;
    bool confie = false;
    NatureArticle nature;
    bool dans_le_sac = false;
};

nlohmann::ordered_json article_conseille_en_json(const ArticleConseille& article);

// `formule`: "leger", "complet" or "risques".
bool est_formule(std::string_view formule);

ArticleConseille article_conseille(std::string_view nom, bool confie);
// The band's list of that kind, then (adults only) each retained hazard's
// items in the territory's order, every text once.
std::vector<std::string> liste_de_base(Territoire territoire, std::string_view tranche, std::string_view formule,
                                       const std::vector<std::string>& scenarios);
// The items of a small child ("petit-enfant") that its carrier takes.
std::vector<std::string> affaires_petit_enfant(Territoire territoire, std::string_view tranche,
                                               std::string_view formule);
// Both, as entries: a baby's entries and the carried items are entrusted.
std::vector<ArticleConseille> liste_de_depart(base::Connexion& connexion, std::string_view tranche,
                                              std::string_view formule);

// Adds the recommended list to the member's bag in one transaction, skipping
// the texts already in that bag; answers the number of items added. Refuses
// an unknown list kind, an unknown member and a light bag for a non-adult.
std::int64_t remplir_liste_de_depart(base::Connexion& connexion, std::int64_t membre_id, std::string_view formule,
                                     bool leger);

// The member's recommended list for that bag, each entry flagged when an
// item of the same text is already in it.
std::vector<ArticleConseille> liste_conseillee_sac(base::Connexion& connexion, std::int64_t membre_id, bool leger);

// The litres of water that list puts in that bag: quantity times litres
// of its water items.
double eau_conseillee_sac(base::Connexion& connexion, std::int64_t membre_id, bool leger);

// The refusal of a light bag for a member who is not an adult.
Erreur sac_leger_reserve_aux_adultes();

}  // namespace tarvik::foyer
