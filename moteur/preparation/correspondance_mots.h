// The word match of the preparation rules: does a name (a stock article, a
// location) speak of one of the listed things?
#pragma once

#include <initializer_list>
#include <string_view>

namespace tarvik::preparation {

// The text lower-cased (full Unicode mapping, accents kept) matches a pattern
// with a space when it holds it anywhere, and a pattern without one when a
// word equals it or it followed by a final "s" or "x" (croquettes matches
// "croquette", chaton does not match "chat"). Words are runs of letters,
// digits and "-". A text without a word matches nothing.
bool correspond_aux_mots(std::string_view texte, std::initializer_list<std::string_view> motifs);

}  // namespace tarvik::preparation
