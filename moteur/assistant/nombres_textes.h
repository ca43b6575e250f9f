// Numbers in French and English texts, written with digits or in words,
// under one canonical decimal form, so that a generated text can be
// compared with its sources number by number (no numeric tolerance: 2.5
// and 2.50 differ). Pure functions, safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/doses/quantites.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::assistant {

struct NombreTrouve {
    std::vector<std::string> variantes;  // one or two canonical forms
    std::optional<std::size_t> fin;      // byte offset of the end, digits only
};

// Shared with the dose checks, so that both read a number the same way.
using doses::valeur_nombre;

// A hyphenated compound number word (lower case): vingt-et-un 21,
// quatre-vingt-dix-neuf 99, twenty-one 21; none for anything else.
std::optional<std::uint32_t> mots_nombres(std::string_view mot);

// Numbers written with digits in text order, then numbers in words.
std::vector<NombreTrouve> reperer_nombres(std::string_view texte);
std::set<std::string> nombres_du_texte(std::string_view texte);
// The forms of the generated text that neither the source nor the
// territory's emergency numbers hold, ascending.
std::vector<std::string> chiffres_non_sources(foyer::Territoire territoire, std::string_view source,
                                              std::string_view genere);
// Every number made "…"; citation markers such as [2] kept.
std::string masquer_nombres(std::string_view texte);
// The pattern (compiled once per distinct pattern) found in the text.
bool correspond_au_motif(std::string_view texte, std::string_view motif);
// The text without its citation markers and numbered-list prefixes.
std::string regex_citations(std::string_view texte);

}  // namespace tarvik::assistant
