// The household-wide choices that shape the advice: its special needs
// (which also decide checklist tasks) and the conducts it retains for a
// crisis, stored in `reglages` as comma-separated keys in a fixed order.
// The caller holds EtatFoyer's lock.
#pragma once

#include <string>
#include <vector>

#include "moteur/base/sqlite.h"

namespace tarvik::preparation {

// Refuses the first text that is not one of "aines", "mobilite-reduite",
// "sante-electrique", "sans-voiture" before writing anything; stores the
// keys given in that order, once each (an empty list removes the setting),
// then refreshes the checklist of every place. All or nothing.
void definir_besoins_particuliers(base::Connexion& connexion, const std::vector<std::string>& besoins);

// Refuses an unknown conduct and an empty choice; stores "rester",
// "vehicule", "a-pied" in that order, once each.
void definir_conduites(base::Connexion& connexion, const std::vector<std::string>& conduites);

// The chosen conducts in their fixed order; "rester", "a-pied" when none
// were chosen.
std::vector<std::string> lire_conduites(base::Connexion& connexion);

}  // namespace tarvik::preparation
