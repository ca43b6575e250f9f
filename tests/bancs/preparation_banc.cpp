// The preparation review on a household of 10 places, 20,000 objects and
// 5,000 stock articles: one place, and every place as the home page's
// general state runs it. It holds the household lock for its whole run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/preparation/revue.h"
#include "tests/bancs/foyers_banc.h"
#include "tests/bancs/lectures_banc.h"
#include "tests/bancs/sites_banc.h"

namespace {

using tarvik::base::Connexion;
namespace preparation = tarvik::preparation;

Connexion& foyer_de_10_lieux() {
    static Connexion c = tarvik::bancs::foyer_10_lieux();
    return c;
}

// `froid`: nothing kept between reviews, as after a change to the objects.
void revue_d_un_lieu(benchmark::State& etat, bool froid) {
    auto& c = foyer_de_10_lieux();
    const auto liste = std::optional(tarvik::bancs::sites_banc());
    tarvik::bancs::Lectures lectures(c, etat);
    for (auto _ : etat) {
        tarvik::bancs::oublier_si_froid(etat, c, froid);
        lectures.mesurer([&] {
            benchmark::DoNotOptimize(preparation::verifier_preparation(c, 1, liste, std::nullopt, std::nullopt));
        });
    }
    etat.counters["lectures"] = lectures.lectures();
}
BENCHMARK_CAPTURE(revue_d_un_lieu, garde, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(revue_d_un_lieu, froid, true)->Unit(benchmark::kMillisecond);

void revue_des_10_lieux(benchmark::State& etat, bool froid) {
    auto& c = foyer_de_10_lieux();
    const auto liste = std::optional(tarvik::bancs::sites_banc());
    tarvik::bancs::Lectures lectures(c, etat);
    for (auto _ : etat) {
        tarvik::bancs::oublier_si_froid(etat, c, froid);
        lectures.mesurer([&] {
            for (std::int64_t id = 1; id <= 10; ++id)
                benchmark::DoNotOptimize(preparation::verifier_preparation(c, id, liste, std::nullopt, std::nullopt));
        });
    }
    etat.counters["lectures"] = lectures.lectures();
}
BENCHMARK_CAPTURE(revue_des_10_lieux, garde, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(revue_des_10_lieux, froid, true)->Unit(benchmark::kMillisecond);

}  // namespace
