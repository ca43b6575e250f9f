// The go-bag reference tables, shared by the list, item and load modules:
// known item texts (sorted by their bytes, for a binary search), the water
// items, the recommended lists and the hazard items of each territory.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "moteur/foyer/reglages.h"

namespace tarvik::foyer::sac_donnees {

enum class Energie { aucune, piles, batterie };

struct TexteSac {
    std::string_view nom;
    int poids_g;  // default weight of one unit; -1: none
    bool perissable;
    Energie energie;
};

struct EauSac {
    std::string_view nom;
    double quantite;
    double litres;  // per unit; 0: not given
};

// `porte`: the items of a small child that the carrier takes.
enum class Forme { leger, complet, les_deux };

struct ListeSac {
    Territoire territoire;
    std::string_view tranche;  // an age band, or "porte"
    Forme forme;
    std::span<const std::string_view> noms;
};

struct RisqueSac {
    Territoire territoire;
    std::string_view scenario;
    std::span<const std::string_view> noms;
};

extern const std::array<TexteSac, 343> textes;
extern const std::array<EauSac, 23> eaux;
extern const std::array<ListeSac, 36> listes;
extern const std::array<RisqueSac, 25> risques;

}  // namespace tarvik::foyer::sac_donnees
