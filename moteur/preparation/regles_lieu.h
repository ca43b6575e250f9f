// The place rules of the preparation review: flood refuge, basement
// supplies, combustion heating, chimney and boiler upkeep, generator, the
// equipment placed in the rooms, the place's objects past or near their
// expiry, lift, brush clearing, dam siren, well, alert registration near an
// industrial site and iodine tablets, in that order.
#pragma once

#include <string>
#include <vector>

#include "moteur/preparation/revue.h"

namespace tarvik::preparation {

// A YYYY-MM-DD text as the sentences write it: day/month/year, or
// month/day/year in the US; a shorter text as it stands.
std::string date_affichee(foyer::Territoire territoire, const std::string& date);

// Appends the findings and sets `ramonage` and `entretien_chaudiere`.
// Loading the place's objects may fail with the database's error.
void regles_lieu(const ContexteRevue& contexte, BilanPreparation& bilan);

}  // namespace tarvik::preparation
