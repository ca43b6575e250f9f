// Text folding for matching: lower case, French accents folded.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// Lower-cases `texte` (UTF-8) with full Unicode rules, folds à â ä, æ, ç,
// è é ê ë, î ï, ô ö, ù û ü and œ to a, ae, c, e, i, o, u and oe, keeps every
// other letter and digit, and turns each other character into one space.
// Invalid UTF-8 sequences count as "other characters".
std::string minuscules_sans_accents(std::string_view texte);

// `minuscules_sans_accents`, then the words joined by single spaces.
std::string normaliser_texte(std::string_view texte);

// `octets` read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_avec_remplacement(std::string_view octets);

}  // namespace tarvik
