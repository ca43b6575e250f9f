// What every builder of the household sheet shares: the household's
// territory, the test of a keyword list against the question, relative day
// texts, shortened notes, short numbers and the list of finished sections.
// The readers run under the household lock the caller holds; the rest is
// pure and safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::assistant {

// One section of the sheet: its heading and its lines, in order.
struct SectionFiche {
    std::string titre;
    std::vector<std::string> lignes;
};

// Sections keep the order they were added in: the sheet reads top to bottom.
void ajouter_section(std::vector<SectionFiche>& sections, SectionFiche section);

// The household's country with its département (France), state (United
// States) or nation (United Kingdom: ENG, NIR, SCT, WLS), and its county
// (United States) or council (United Kingdom); France has no zone. It goes
// with every question to the answer and to the law references.
struct Territoire {
    foyer::Territoire pays = foyer::Territoire::france;
    std::optional<std::string> subdivision;
    std::optional<std::string> zone;
};

// The settings "territoire", then "etat" and "comte" for the United States
// and the United Kingdom, or the département for France, which is also what
// a missing or unreadable "territoire" means. Database errors are thrown.
Territoire territoire_du_foyer(base::Connexion& connexion);

// The setting "departement", or none; database errors are thrown.
std::optional<std::string> departement_du_foyer(base::Connexion& connexion);

// True when one keyword is in the question. The caller gives the question's
// words and `question_bordee`, the words joined by single spaces between two
// more spaces. A keyword holding a space is looked for as a phrase, one
// ending in "." as a whole word ("ill." is not "illness"), any other as the
// start of a word ("medic" is in "medication"). Bytes are compared as they
// are: the caller folds case and accents on both sides.
bool question_evoque(const std::vector<std::string>& mots, std::string_view question_bordee,
                     std::span<const std::string_view> mots_cles);

// How far `date` (YYYY-MM-DD) is from `aujourd_hui` (days since
// 1970-01-01): "aujourd'hui", "demain", "dans 5 jours", "dépassé de 3
// jours" or "today", "tomorrow", "in 5 days", "3 days ago"; the empty text
// for a date that does not read.
std::string jours_relatifs(std::int64_t aujourd_hui, bool anglais, std::string_view date);

// A note on one line with single spaces, cut after 240 characters with "…".
std::string texte_court(std::string_view texte);

// At most one decimal, halves away from zero, none when whole; a decimal
// comma in French. Throws for a number that is not finite.
std::string nombre_court(bool anglais, double nombre);

// `nombre_court`, except that a quantity above 0 never reads "0": 0.04 L
// stays "0,04" / "0.04", since it is kept because it is above 0.
std::string quantite_stock(bool anglais, double quantite);

}  // namespace tarvik::assistant
