// What the reaction sheets know of a scenario: the instructions of the
// territory's task catalogue that hold during and after a crisis, split by
// whether the household's condition for each holds; the common reflexes,
// in order, for staying or leaving; and the object kinds that matter for
// each scenario. The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/reglages.h"
#include "moteur/preparation/profils.h"

namespace tarvik::preparation {

// The household's decision when a hazard strikes.
enum class Depart { rester = 0, partir_vite = 1, partir_trois_jours = 2 };

// "rester", "partir-vite", "partir-trois-jours".
std::string_view texte_depart(Depart depart);
std::optional<Depart> depart_depuis_texte(std::string_view texte);
inline bool part(Depart depart) { return depart != Depart::rester; }

struct ConsignesScenario {
    std::vector<const TacheCatalogue*> applicables;
    std::vector<const TacheCatalogue*> ecartees;  // the household's condition does not hold
};

// The rows of phase "pendant" or "apres" whose scenario is `scenario` or
// "socle", in catalogue order; conditions are judged for the place (none
// when the id is null or names no place), the members and the special
// needs.
ConsignesScenario consignes_scenario(base::Connexion& connexion, std::string_view scenario,
                                     std::optional<std::int64_t> habitation_id);

// {"consignes": [...], "ecartees": [...]}, as the `reflexes` command answers.
nlohmann::ordered_json consignes_en_json(const ConsignesScenario& consignes);

// The reflexes of every hazard for the decision, joined with the
// territory's list separator and ending with ".".
std::string reflexes_communs(foyer::Territoire territoire, Depart depart, bool enfants, bool animaux,
                             bool appartement);

struct ObjetsScenario {
    std::string_view scenario;
    std::span<const std::string_view> genres;
};

// The 23 scenarios and their object kinds, the same for every territory.
std::span<const ObjetsScenario> table_objets_scenarios();
// The kinds of one scenario ("socle" not added); none for an unknown key.
std::span<const std::string_view> objets_scenario(std::string_view scenario);

}  // namespace tarvik::preparation
