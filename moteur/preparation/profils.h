// The static profile of each territory: its scenarios in listing order,
// the exposures a place can declare, the task catalogue (preparation
// tasks "avant" that become checklist entries, and the instructions
// "pendant" and "apres" of the reflex and reaction sheets) and the default
// nuclear planning radius. Scenario keys are the vocabulary shared by
// retained scenarios, tasks, exposures, crisis plans and reaction sheets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/foyer/reglages.h"

namespace tarvik::preparation {

// A citation: the sheet of the territory's guide, or a legal text.
struct SourceReference {
    std::string_view document;
    std::string_view libelle;
    std::optional<int> page;
    std::optional<std::string_view> article;
};

struct ScenarioTerritoire {
    std::string_view id;
    std::string_view titre;  // in the territory's language
    std::string_view resume;
};

struct ExpositionTerritoire {
    std::string_view id;
    std::string_view libelle;  // in the territory's language
    std::string_view risque;   // the scenario it stands for
};

enum class Phase : std::uint8_t { avant = 0, pendant = 1, apres = 2 };

// One row of a territory's task catalogue; (scenario, cle) is unique.
struct TacheCatalogue {
    std::string scenario;
    std::string cle;
    std::string texte;
    Phase phase = Phase::avant;
    std::uint8_t condition = 0;  // code of foyer::conditions_foyer()
    SourceReference source;
};

struct ProfilTerritoire {
    foyer::Territoire code;
    std::span<const ScenarioTerritoire> scenarios;
    std::span<const TacheCatalogue> catalogue;
    std::span<const ExpositionTerritoire> expositions;
    double rayon_nucleaire_km;
};

// Parsed once per territory on first use, then shared read-only.
const ProfilTerritoire& profil_territoire(foyer::Territoire territoire);

std::span<const ScenarioTerritoire> scenarios_du_territoire(foyer::Territoire territoire);
const ScenarioTerritoire* trouver_scenario(foyer::Territoire territoire, std::string_view id);
std::span<const ExpositionTerritoire> expositions_du_territoire(foyer::Territoire territoire);
std::span<const TacheCatalogue> catalogue_du_territoire(foyer::Territoire territoire);
const TacheCatalogue* trouver_tache(foyer::Territoire territoire, std::string_view scenario, std::string_view cle);

// The title of `cle` in the territory's table, else in the table of
// another territory that has it, else `defaut`.
std::string decrire_scenario(foyer::Territoire territoire, std::string_view cle, std::string_view defaut);

// "avant", "pendant", "apres".
std::string_view nom_phase(Phase phase);

// Sheet `page` of the territory's preparation guide.
constexpr SourceReference guide_preparation(foyer::Territoire territoire, int page) {
    switch (territoire) {
        case foyer::Territoire::etats_unis:
            return {"tarvik-preparedness-us", "Tarvik Preparedness Guides", page, std::nullopt};
        case foyer::Territoire::royaume_uni:
            return {"tarvik-preparedness-uk", "Tarvik Preparedness Guides (UK)", page, std::nullopt};
        case foyer::Territoire::france: break;
    }
    return {"tarvik-preparation", "Tarvik, fiches de préparation", page, std::nullopt};
}

nlohmann::ordered_json source_reference_json(const SourceReference& source);
// {scenario, cle, phase, texte, source, condition}, the condition by name.
nlohmann::ordered_json tache_catalogue_json(const TacheCatalogue& tache);

// Reads one territory's catalogue file (JSON with a `taches` list of rows
// [scenario, cle, phase, condition, sheet or legal source, texte]) against
// the territory's scenario table; a malformed row is refused with a
// sentence naming it.
std::vector<TacheCatalogue> lire_catalogue(foyer::Territoire territoire, std::string_view texte);

}  // namespace tarvik::preparation
