// The doses an answer states that none of its excerpts gives for the same
// medicine, unit and scope: shown to the user as a warning.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/bibliotheque/recherche.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::doses {

// Each entry is the statement as written (white-space runs made one space)
// then the medicine names in parentheses, in answer order, once each. In
// the United Kingdom the excerpts are not consulted: every dose attached to
// a medicine is reported.
std::vector<std::string> verifier_doses_reponse(foyer::Territoire territoire, std::string_view reponse,
                                                std::string_view question,
                                                const std::vector<bibliotheque::Passage>& passages);

// The strict, excerpt and count-with-strength statement patterns of the
// territory, as compiled.
std::array<std::string, 3> motifs_enonces_doses(foyer::Territoire territoire);

}  // namespace tarvik::doses
