// What the benchmarks count their cost in: full reads of the same
// household's objects, measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "moteur/base/sqlite.h"
#include "moteur/objets/stockage.h"

namespace tarvik::bancs {

// Times the body of each iteration and reports it in full reads of the
// household's objects ("lectures"). The unit is measured in the same run,
// one read right after each body and outside the benchmark's own timing,
// so that the body and the read it is counted in meet the same load.
class Lectures {
public:
    Lectures(base::Connexion& c, benchmark::State& etat) : c_(c), etat_(etat) {}
    template <class F>
    void mesurer(F&& corps) {
        total_ += secondes_de(std::forward<F>(corps));
        etat_.PauseTiming();
        unite_ += secondes_de([&] { return objets::charger_objets(c_, std::nullopt, false); });
        etat_.ResumeTiming();
    }
    double lectures() const { return unite_ > 0 ? total_ / unite_ : 0; }

private:
    // What `corps` returns is let go after the clock stops.
    template <class F>
    static double secondes_de(F&& corps) {
        const auto debut = std::chrono::steady_clock::now();
        const auto resultat = [&] {
            if constexpr (std::is_void_v<decltype(corps())>) return (corps(), 0);
            else return corps();
        }();
        const auto fin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(resultat);
        return std::chrono::duration<double>(fin - debut).count();
    }

    base::Connexion& c_;
    benchmark::State& etat_;
    double total_ = 0;
    double unite_ = 0;
};

// Nothing kept when `froid`: the kept facts are dropped outside the timed part.
inline void oublier_si_froid(benchmark::State& etat, base::Connexion& c, bool froid) {
    if (!froid) return;
    etat.PauseTiming();
    c.oublier_memoires();
    etat.ResumeTiming();
}

// One object's quantity changed through the objects' writer, outside the
// timed part: the next answer reads again what that change touched.
inline void changer_un_objet(benchmark::State& etat, base::Connexion& c) {
    etat.PauseTiming();
    static bool plus = true;
    auto r = c.preparer("SELECT id FROM objets WHERE retire_le IS NULL ORDER BY id LIMIT 1 OFFSET 1000");
    r.pas();
    auto o = objets::lire_objet(c, r.entier(0));
    o.quantite += plus ? 1 : -1;
    plus = !plus;
    objets::ecrire_objet(c, o);
    etat.ResumeTiming();
}

}  // namespace tarvik::bancs
