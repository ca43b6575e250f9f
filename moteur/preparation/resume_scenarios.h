// One summary line per scenario of the territory: retained for the place or
// not, proposed by its exposures or not, the reasons behind the proposal
// and how far its checklist is done. Pure; cannot fail.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "moteur/foyer/taches.h"
#include "moteur/preparation/revue.h"

namespace tarvik::preparation {

std::vector<BilanScenario> resumer_scenarios(std::span<const ScenarioTerritoire> scenarios,
                                             const std::vector<foyer::Tache>& taches,
                                             const std::vector<std::string>& retenus,
                                             const std::vector<Exposition>& expositions);

}  // namespace tarvik::preparation
