// The preparation review's rules about the people of the household
// (members, baby, treatments, allergies, pets, children and radioactive
// iodine), its family plan (out-of-area contact, meeting points, trip,
// fallback base) and the crisis plans of the place (scenarios without a
// destination, threatened destinations). The review calls
// `regles_foyer_et_plans` after its place rules and appends the findings,
// in the order produced, before its supply rules. The caller holds
// EtatFoyer's lock.
#pragma once

#include <map>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/calculs/besoins.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/taches.h"
#include "moteur/objets/recommandation.h"
#include "moteur/preparation/profils.h"
#include "moteur/preparation/verifications_points.h"

namespace tarvik::preparation {

// A destination of a crisis plan that the point check finds threatened.
struct PlanMenace {
    std::string point;   // the meeting point's name
    std::string raison;  // the threat's sentence, first letter lower-cased
    const ScenarioTerritoire* scenario = nullptr;
    nlohmann::ordered_json constat;  // {cle, valeurs} of the point check
};

struct ControlePlansCrise {
    std::vector<const ScenarioTerritoire*> sans_destination;
    std::vector<PlanMenace> menaces;
};

// Over the retained scenarios whose guide has meeting places, in the
// territory's order: plans without a main destination, and the first threat
// of the main then the backup destination. Heights are not compared: the
// relief lookup of `risques` is not used.
ControlePlansCrise controler_plans_crise(base::Connexion& connexion, const foyer::Habitation& habitation,
                                         const std::vector<std::string>& scenarios, const ContexteRisques& risques);

// What the review loaded once before its first rule.
struct EntreesReglesFoyer {
    foyer::Territoire territoire = foyer::Territoire::france;
    const foyer::Habitation& habitation;
    const std::vector<std::string>& scenarios;          // retained for the place
    const std::vector<std::string>& expositions;        // the `genre` of each of the place's exposures
    const std::vector<foyer::Membre>& membres;          // in id order
    const std::vector<calculs::Ressource>& ressources;  // `besoins_du_foyer`
    const std::vector<foyer::Tache>& taches;            // the place's checklist
    const ContexteRisques& risques;                     // the review's hazard sites and flood lookup
    // The answers of the resource word checks, kept by the caller across
    // places; none, each check reads the resources.
    std::map<std::string, std::int64_t, std::less<>>* mots_presents = nullptr;
};

// The findings of these rules in their order: membres, bebe, traitements,
// allergies, animaux, nourriture-animaux, iode-enfants, then the family
// plan's, then plans-crise and plan-crise-menace-{scenario}. A failed read
// of the family plan or of a crisis plan is thrown and no finding is kept.
std::vector<objets::Recommandation> regles_foyer_et_plans(base::Connexion& connexion, const EntreesReglesFoyer& entrees);

}  // namespace tarvik::preparation
