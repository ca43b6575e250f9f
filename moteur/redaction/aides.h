// The fixed texts of the writing aids (instructions, data headings) in
// French and English, their budgets, and the shortening's one-line proposal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::redaction {

enum class Aide { reactions, situation, ecoute, raccourci, article, compte_rendu };

// The system message: the aid's instruction lines joined by "\n".
std::string instructions(Aide aide, bool anglais);
// The heading line of the aid's data block.
std::string_view entete(Aide aide, bool anglais);

// min(c / 2, 540) + 60 for a message of c characters.
std::uint32_t budget_raccourci(std::size_t caracteres);
// min(c / 2, 1300) + 200 for a note of c characters.
std::uint32_t budget_compte_rendu(std::size_t caracteres);

// The dictated item's block: its date line, then the framed sentence.
std::string bloc_article(std::string_view aujourdhui, std::string_view phrase, bool anglais);

// The cleaned proposal's lines trimmed, the empty ones dropped, the others
// joined by single spaces.
std::string proposition_sur_une_ligne(std::string_view texte);

}  // namespace tarvik::redaction
