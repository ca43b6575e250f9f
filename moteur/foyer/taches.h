// The scenarios a place retains (`habitation_scenarios`) and its checklist
// (`taches`): keyed tasks kept in step with the territory's task table and
// the household, and tasks the user adds. The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/preparation/profils.h"

namespace tarvik::foyer {

struct Tache {
    std::int64_t id = 0;
    std::int64_t habitation_id = 0;
    std::string scenario;
    std::optional<std::string> cle;  // none for a task the user added
    std::string texte;
    std::optional<preparation::SourceReference> source;  // the catalogue row's
    std::optional<std::string> fait_le;
};


nlohmann::ordered_json tache_en_json(const Tache& t);
nlohmann::ordered_json scenario_en_json(const preparation::ScenarioTerritoire& s);

std::vector<std::string> scenarios_habitation(base::Connexion& connexion, std::int64_t habitation_id);
// The checklist in step with the catalogue's "avant" rows of the retained
// scenarios: applicable rows inserted once, undone rows that no longer
// apply deleted, done ones and the user's own kept; all or nothing.
// Refuses a missing place.
void synchroniser_taches(base::Connexion& connexion, std::int64_t habitation_id);
// The same for every place, in id order.
void synchroniser_taches_des_lieux(base::Connexion& connexion);
// Retains a scenario of the household's territory, then refreshes.
void retenir_scenario(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario);
// Drops a scenario and every task of it, done or not.
void abandonner_scenario(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario);
std::vector<Tache> taches_habitation(base::Connexion& connexion, std::int64_t habitation_id);
// The checklist: refresh, then one block per retained scenario in the
// territory's order.
nlohmann::ordered_json check_list(base::Connexion& connexion, std::int64_t habitation_id);

// An id that names no task is refused ("Tâche introuvable.").
void cocher_tache(base::Connexion& connexion, std::int64_t id, bool fait);
// Refuses an empty text and a scenario the place does not retain (the task
// would never be shown).
std::int64_t ajouter_tache(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario,
                           std::string_view texte);
// An unknown id deletes nothing.
void supprimer_tache(base::Connexion& connexion, std::int64_t id);

}  // namespace tarvik::foyer
