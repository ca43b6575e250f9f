// The words a question is not searched by: French and English stop lists,
// written folded (lower case, no accents), and the apostrophe forms that
// questions typed on phones and copied from pages carry.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvik::wikipedia {

std::span<const std::string_view> mots_vides_francais();
std::span<const std::string_view> mots_vides_anglais();

// True when the folded form (motif_sans_accents) of `mot` is in either list.
bool est_mot_vide(std::string_view mot);

// `texte` with U+2019 and U+02BC made the ASCII apostrophe.
std::string apostrophes_droites(std::string_view texte);

}  // namespace tarvik::wikipedia
