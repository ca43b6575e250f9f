// Crisis plans: for one place and one scenario, where the household
// shelters, which meeting point and route it takes (each with a backup), how
// it travels and free notes, with the answers to the scenario's questions.
// The records, their readers and checked writers, the progress counters and
// the result the interface shows (`BilanPlanCrise`). Every function expects
// the caller to hold EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/preparation/guides_plans_crise.h"
#include "moteur/preparation/profils.h"
#include "moteur/preparation/verifications_points.h"

namespace tarvik::preparation {

struct PlanCrise {
    std::int64_t habitation_id = 0;
    std::string scenario;
    std::string abri;
    std::optional<std::int64_t> destination_id, destination_secours_id;
    std::optional<std::int64_t> itineraire_id, itineraire_secours_id;  // map elements of genre "trace"
    std::string deplacement;  // "", "pied", "velo" or "voiture"
    std::string notes;
};

struct QuestionReponse {
    QuestionPlan question;
    std::optional<std::string> reponse;
};

// One meeting point of the family plan that applies to the place.
struct PointPlan {
    std::int64_t id = 0;
    std::string nom, niveau, libelle_niveau;
    std::optional<foyer::Position> position;
    std::optional<double> distance_km, denivele_m;
    std::optional<std::string> accueil, trajet_fait_le;
    std::vector<Constat> constats;
    bool menace = false;
};

// One trace of the map.
struct ItinerairePlan {
    std::int64_t id = 0;
    std::string nom, resume;
    double longueur_km = 0;
    std::optional<foyer::Position> arrivee;
    std::vector<Constat> constats;
    bool menace = false;
};

struct BilanPlanCrise {
    ScenarioTerritoire scenario;
    GuideScenario guide;
    PlanCrise plan;
    std::vector<QuestionReponse> questions;
    std::vector<PointPlan> points;
    std::vector<ItinerairePlan> itineraires;
    std::vector<Constat> alertes;
    std::int64_t faits = 0, total = 0;
};

// The stored plan of (place, scenario), or the empty plan (never an error
// for a missing row).
PlanCrise lire_plan_crise(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario);
// The scenario's questions of the household's territory, in table order,
// each with its stored answer; answers to keys that are no longer questions
// are left out.
std::vector<QuestionReponse> questions_plan_crise(base::Connexion& connexion, std::int64_t habitation_id,
                                                  std::string_view scenario);
// (faits, total): the plan's parts the guide calls for, then one step per question.
std::pair<std::int64_t, std::int64_t> avancement_plan_crise(const GuideScenario& guide, const PlanCrise& plan,
                                                            const std::vector<QuestionReponse>& questions);

// The result for one place and one scenario of the household's territory
// (the scenario need not be retained); "Scénario inconnu : {}" for a key
// outside the list, then the place's refusal. The reaction sheet passes an
// empty hazard context.
BilanPlanCrise plan_crise_habitation(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario,
                                     const ContexteRisques& risques);
// One result per scenario retained for the place, in the territory's order;
// retained keys outside the list are skipped.
std::vector<BilanPlanCrise> plans_crise_habitation(base::Connexion& connexion, std::int64_t habitation_id,
                                                   const ContexteRisques& risques);

// How far the household's crisis plans are: one per place and retained
// scenario that has a guide, places in `habitations` order (as
// `charger_habitations` gives them), scenarios in the territory's order.
struct PlanSuivant {
    std::int64_t habitation_id = 0;
    std::string habitation, scenario, titre;
};
struct ResumePlansCrise {
    std::uint64_t total = 0, prets = 0, commences = 0;
    std::optional<PlanSuivant> suivant;  // the first plan not yet complete
};
ResumePlansCrise resume_plans_crise(base::Connexion& connexion, const std::vector<foyer::Habitation>& habitations);
nlohmann::ordered_json resume_plans_crise_json(const ResumePlansCrise& resume);

// Checks the plan in a fixed order (scenario, place, travel mode, meeting
// points, routes), stopping at the first refusal, then upserts it with
// `abri` and `notes` trimmed.
void ecrire_plan_crise(base::Connexion& connexion, const PlanCrise& plan);
// Stores the trimmed answer, or deletes it when blank. Refuses a question
// of no scenario of the territory, then a missing place.
void repondre_question_plan(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario,
                            std::string_view cle, std::string_view reponse);

// The travel modes {deplacements: [{id, libelle}]}, pied, velo, voiture.
nlohmann::ordered_json catalogue_plans_crise_json();

nlohmann::ordered_json plan_crise_json(const PlanCrise& plan);
nlohmann::ordered_json point_plan_json(const PointPlan& point);
nlohmann::ordered_json itineraire_plan_json(const ItinerairePlan& itineraire);
nlohmann::ordered_json bilan_plan_crise_json(const BilanPlanCrise& bilan);

}  // namespace tarvik::preparation
