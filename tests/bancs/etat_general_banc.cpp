// The home page's general state is recomputed at each visit: four places
// with their plans, 20,000 objects, 5,000 stock articles, go-bags, a
// running operation and hazard sites, one review per place.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/objets/equipements_lieu.h"
#include "moteur/preparation/etat_general.h"
#include "tests/bancs/foyers_banc.h"
#include "tests/bancs/lectures_banc.h"
#include "tests/bancs/sites_banc.h"

namespace {

using tarvik::base::Connexion;
namespace preparation = tarvik::preparation;

Connexion& grand_foyer() {
    static Connexion c = tarvik::bancs::foyer_etat_general();
    return c;
}

enum class Avant { rien, un_objet_change, tout_oublie };

// `un_objet_change`: one object changed since the last visit;
// `tout_oublie`: nothing kept, every fact read afresh.
void etat_general(benchmark::State& etat, Avant avant) {
    auto& c = grand_foyer();
    const auto liste = std::optional(tarvik::bancs::sites_banc());
    const auto services = tarvik::objets::services_objets_lieu();
    tarvik::bancs::Lectures lectures(c, etat);
    std::uint64_t prioritaires = 0;
    // The last visit, which the one after a change follows.
    if (avant == Avant::un_objet_change)
        benchmark::DoNotOptimize(preparation::calculer_etat_general(c, liste, std::nullopt, std::nullopt, &services));
    for (auto _ : etat) {
        if (avant == Avant::un_objet_change) tarvik::bancs::changer_un_objet(etat, c);
        tarvik::bancs::oublier_si_froid(etat, c, avant == Avant::tout_oublie);
        lectures.mesurer([&] {
            auto e = preparation::calculer_etat_general(c, liste, std::nullopt, std::nullopt, &services);
            prioritaires = e.prioritaires;
            benchmark::DoNotOptimize(e);
        });
    }
    etat.counters["prioritaires"] = static_cast<double>(prioritaires);
    etat.counters["lectures"] = lectures.lectures();
}
BENCHMARK_CAPTURE(etat_general, garde, Avant::rien)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(etat_general, apres_un_objet, Avant::un_objet_change)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(etat_general, froid, Avant::tout_oublie)->Unit(benchmark::kMillisecond);

}  // namespace
