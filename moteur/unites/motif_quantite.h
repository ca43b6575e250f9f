// The one pattern that finds a quantity in United States or imperial units
// in a text: a number or a range of numbers ("2 to 3 quarts", "1/2 cup"),
// or a word meaning "per" ("per pound", "a pound"), then a unit word in
// English or French. Built once, shared; converting what it finds is the
// assistant's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "moteur/commun/motifs.h"

namespace tarvik::unites {

// The unit words in their list order.
const std::vector<std::string_view>& mots_unites();

// The pattern's text: longer unit words are tried first.
std::string source_motif_quantite_unite();

// Its groups, as indices into `Correspondance::groupes`.
const Motif& motif_quantite_unite();

enum GroupeQuantite : std::size_t { groupe_debut = 0, groupe_fin = 1, groupe_par = 2, groupe_unite = 3 };

}  // namespace tarvik::unites
