// Checks of one crisis plan: the inputs of a place read once (home position,
// the family plan's meeting points that apply to it, the map's traces), then,
// per scenario, the points and routes with their checks, the alerts about
// the plan's choices and the progress. Reads only.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/preparation/plan_familial.h"
#include "moteur/preparation/plans_crise.h"
#include "moteur/preparation/verifications_points.h"

namespace tarvik::preparation {

struct ContextePlanCrise {
    std::optional<foyer::Position> domicile;       // only when the place has both coordinates
    std::vector<RendezVousDetaille> rendez_vous;  // those of no place or of this place, in family-plan order
    std::vector<foyer::ElementCarte> traces;      // genre "trace", category "itineraire" first, else by id
    const ProfilTerritoire* profil = nullptr;
    const ContexteRisques* risques = nullptr;     // the caller's, kept alive for the context's use
};

ContextePlanCrise contexte_plan_crise(base::Connexion& connexion, const foyer::Habitation& habitation,
                                      const ContexteRisques& risques);

PointPlan points_plan_crise(const RendezVousDetaille& rendez_vous, std::string_view scenario,
                            const ContextePlanCrise& contexte);

// "Aucun guide pour le scénario {}" when the territory has no guide for it.
BilanPlanCrise verifier_plan_crise(base::Connexion& connexion, const foyer::Habitation& habitation,
                                   const ScenarioTerritoire& scenario, const ContextePlanCrise& contexte);

}  // namespace tarvik::preparation
