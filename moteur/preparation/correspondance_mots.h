// The word match of the preparation rules: does a name (a stock article, a
// location) speak of one of the listed things?
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/calculs/besoins.h"

namespace tarvik::preparation {

// The text lower-cased (full Unicode mapping, accents kept) matches a pattern
// with a space when it holds it anywhere, and a pattern without one when a
// word equals it or it followed by a final "s" or "x" (croquettes matches
// "croquette", chaton does not match "chat"). Words are runs of letters,
// digits and "-". A text without a word matches nothing.
bool correspond_aux_mots(std::string_view texte, std::initializer_list<std::string_view> motifs);

// The resources in stock (quantity above zero) whose name, or storage place
// when `emplacement`, matches one of `motifs`. With `memoire`, each list is
// counted once and kept there: the reviews of every place ask the same.
std::int64_t ressources_aux_mots(const std::vector<calculs::Ressource>& ressources, bool emplacement,
                                 std::initializer_list<std::string_view> motifs,
                                 std::map<std::string, std::int64_t, std::less<>>* memoire);

}  // namespace tarvik::preparation
