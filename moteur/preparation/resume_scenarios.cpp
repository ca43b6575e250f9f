/*
 * Walks the scenarios in the order given, counting each one's tasks and gathering the exposures
 * whose `genre` equals its id.
 */
#include "moteur/preparation/resume_scenarios.h"

#include <algorithm>

namespace tarvik::preparation {

std::vector<BilanScenario> resumer_scenarios(std::span<const ScenarioTerritoire> scenarios,
                                             const std::vector<foyer::Tache>& taches,
                                             const std::vector<std::string>& retenus,
                                             const std::vector<Exposition>& expositions) {
    std::vector<BilanScenario> resume;
    resume.reserve(scenarios.size());
    for (const auto& s : scenarios) {
        BilanScenario b;
        // Points into the caller's span: the scenario table must outlive the summaries.
        b.scenario = &s;
        for (const auto& t : taches) {
            if (t.scenario != s.id) continue;
            ++b.total;
            if (t.fait_le) ++b.faites;
        }
        b.actif = std::find(retenus.begin(), retenus.end(), s.id) != retenus.end();
        for (const auto& e : expositions) {
            // Sentence and key with values are added together, so `raisons` and `motifs` stay
            // aligned by index.
            if (e.genre != s.id) continue;
            b.raisons.push_back(e.texte);
            b.motifs.emplace_back(e.cle, e.valeurs);
        }
        // `socle` is proposed even without an exposure.
        b.propose = s.id == "socle" || !b.raisons.empty();
        resume.push_back(std::move(b));
    }
    return resume;
}

}  // namespace tarvik::preparation
