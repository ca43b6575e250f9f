// Three sections of the household sheet: the family emergency plan, power
// and heating (sweeping, boiler service, batteries), and each place's
// preparedness checklists. They read under the household lock the caller
// holds and throw the database's errors as they come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "moteur/assistant/fiche_textes.h"
#include "moteur/base/sqlite.h"
#include "moteur/foyer/habitations.h"

namespace tarvik::assistant {

// Contacts, roles, meeting points, schools and the communication texts; a
// single line saying the plan is empty when it is.
SectionFiche section_plan_familial(base::Connexion& connexion, bool anglais);

// Fuel-burning heating with its sweeps, boilers with their service, the
// household's batteries by format and the go-bag batteries due within 30 days.
SectionFiche section_energie(base::Connexion& connexion, std::int64_t aujourd_hui, bool anglais,
                             const std::vector<foyer::Habitation>& lieux);

// Per place and retained scenario: tasks done out of all, and the first five to do.
SectionFiche section_check_lists(base::Connexion& connexion, foyer::Territoire territoire, bool anglais,
                                 const std::vector<foyer::Habitation>& lieux);

// One checklist task as the checklist section reads it.
struct TacheListe {
    std::string scenario;
    std::string texte;
    bool fait = false;
};

// The row of "SELECT scenario, texte, fait_le IS NOT NULL ...".
TacheListe lire_tache(base::Requete& ligne);

}  // namespace tarvik::assistant
