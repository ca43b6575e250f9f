// Three sections of the household sheet for questions about health,
// supplies or evacuation: the prescriptions on file, the stock of the
// categories the question touches, and each member's go-bag. They read
// under the household lock the caller holds and throw the database's
// errors as they come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "moteur/assistant/fiche_papiers_carnet.h"
#include "moteur/assistant/fiche_textes.h"
#include "moteur/base/sqlite.h"
#include "moteur/foyer/membres.h"

namespace tarvik::assistant {

// The papers of kind "ordonnance", owner and validity; the section comes
// back even without a line.
SectionFiche section_ordonnances(base::Connexion& connexion, std::int64_t aujourd_hui, bool anglais,
                                 const std::vector<foyer::Membre>& membres);

// The stock categories the question's flags select, in the sheet's order.
std::vector<std::string> categories_choisies(const DrapeauxQuestion& drapeaux);

// The categories with nothing in stock first, then every article above 0
// of the chosen categories, then, for a question about stock, water or
// food, the go-bag items that expire within 30 days.
SectionFiche section_stocks(base::Connexion& connexion, std::int64_t aujourd_hui, bool anglais,
                            const std::vector<std::string>& categories, bool stock);

// One line per member with a go-bag: items and ready ones, weight, share of
// body weight, water, check due, batteries; then what is ready and what is missing.
SectionFiche section_sacs(base::Connexion& connexion, bool anglais, const std::vector<foyer::Membre>& membres);

}  // namespace tarvik::assistant
