// The fixed tables of the crisis plans, one set per territory: a short
// guide per scenario (the conduct to follow and, when the scenario calls for
// them, the shelter room, the meeting places, the routes and the advice
// against the car) and the questions to think through, each citing a sheet
// of the territory's preparation guide. Read from the embedded files
// `plans-crise-{fr,us,uk}.json`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/foyer/reglages.h"
#include "moteur/preparation/profils.h"

namespace tarvik::preparation {

struct TexteSource {
    std::string texte;
    SourceReference source;
};

struct GuideScenario {
    std::string scenario;
    TexteSource conduite;
    // Absent sections decide which parts of a plan are checked and counted.
    std::optional<TexteSource> abri, lieux, parcours, sans_voiture;
};

struct QuestionPlan {
    std::string scenario;
    std::string cle;    // unique within the scenario
    std::string theme;  // "lieux", "parcours" or "moyens"
    std::string texte;
    SourceReference source;
};

struct TablesPlansCrise {
    std::vector<GuideScenario> guides;     // one per scenario of the territory
    std::vector<QuestionPlan> questions;  // in table order
};

// Reads one territory's file against its scenario table: every scenario has
// exactly one guide, every text is non-empty and cites a sheet of the
// territory's guide document. A malformed entry is refused naming it.
TablesPlansCrise lire_tables_plans_crise(foyer::Territoire territoire, std::string_view texte);

// The embedded tables, parsed once per territory, then shared read-only.
const TablesPlansCrise& tables_plans_crise(foyer::Territoire territoire);
const GuideScenario* trouver_guide(foyer::Territoire territoire, std::string_view scenario);
const QuestionPlan* trouver_question(foyer::Territoire territoire, std::string_view scenario, std::string_view cle);

// {texte, source}, or null for an absent section.
nlohmann::ordered_json texte_source_json(const std::optional<TexteSource>& section);
// {scenario, conduite, abri, lieux, parcours, sans_voiture}.
nlohmann::ordered_json guide_scenario_json(const GuideScenario& guide);

}  // namespace tarvik::preparation
