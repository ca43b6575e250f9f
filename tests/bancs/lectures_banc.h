// What the benchmarks count their cost in: full reads of the same
// household's objects, measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "moteur/base/sqlite.h"
#include "moteur/objets/stockage.h"

namespace tarvik::bancs {

// One full read of the household's objects, the unit the benchmarks count
// their cost in ("lectures"): the best of five, measured in the same run.
inline double secondes_d_une_lecture(base::Connexion& c) {
    double meilleure = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto debut = std::chrono::steady_clock::now();
        const auto tous = objets::charger_objets(c, std::nullopt, false);
        meilleure = std::min(meilleure, std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count());
    }
    return meilleure;
}

// Times the body of each iteration and reports it in reads of `c`.
class Lectures {
public:
    explicit Lectures(base::Connexion& c) : unite_(secondes_d_une_lecture(c)) {}
    template <class F>
    void mesurer(F&& corps) {
        const auto debut = std::chrono::steady_clock::now();
        corps();
        total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        ++fois_;
    }
    double lectures() const { return fois_ ? total_ / fois_ / unite_ : 0; }

private:
    double unite_;
    double total_ = 0;
    std::int64_t fois_ = 0;
};

// Nothing kept when `froid`: the kept facts are dropped outside the timed part.
inline void oublier_si_froid(benchmark::State& etat, base::Connexion& c, bool froid) {
    if (!froid) return;
    etat.PauseTiming();
    c.oublier_memoires();
    etat.ResumeTiming();
}

}  // namespace tarvik::bancs
