// The household sheet sent with a question: what the question is about
// (sixteen flags), the head lines (date, territory, household, main place,
// other places, running crisis, self-sufficiency), the sections the flags
// choose, all written within the tier's byte budget. Built under the
// household lock the caller holds; only the data the user entered goes in.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/assistant/fiche_papiers_carnet.h"
#include "moteur/assistant/fiche_textes.h"
#include "moteur/assistant/reponse.h"
#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/membres.h"

namespace tarvik::assistant {

// The keyword lists against the folded question; "où" is also looked for
// in the question only lower-cased, and makes it a question about finding things.
DrapeauxQuestion drapeaux_question(std::string_view question);

// "Territoire : France, département 2A (Corse-du-Sud)." or
// "Territory: United States, California (CA), county: Marin."
std::string ligne_territoire(const Territoire& territoire);

// "Foyer : 2 personnes, 1 animal." / "Household: 2 people, 1 pet."
std::string ligne_foyer(const std::vector<foyer::Membre>& membres, bool anglais);

// The sheet, or none when the household has no member, place, stock article
// or map element. Database errors are thrown.
std::optional<FicheFoyer> fiche_foyer(base::Connexion& connexion, std::string_view question, std::size_t budget,
                                      const Horloge& horloge = horloge_systeme());

// The sheet's byte budget of a tier; none for the tier that sends excerpts only.
std::optional<std::size_t> budget_fiche(Palier palier);

// The sheet for the tier, or none: a database error is told on `erreurs`
// and the question goes on without the sheet.
std::optional<FicheFoyer> fiche_pour_question(base::Connexion& connexion, std::string_view question, Palier palier,
                                              std::ostream& erreurs, const Horloge& horloge = horloge_systeme());

}  // namespace tarvik::assistant
