// The outgoing queue held at 100, 1,000 and 10,000 waiting messages: one
// pick, the entry taken out and a new one queued, beside the plain list the
// station walked whole before its indexes (the same entries, the same run).
//
// Closing note, 2026-12-29, bancs preset, shared 15-core machine (load
// 14-15), taskset -c 6-9, two runs of three repetitions, medians:
//   100 waiting     indexes 0.28-0.41 us, list 0.75-1.04 us: ratio 0.37-0.39
//   1,000 waiting   indexes 0.32-0.48 us, list 7.8-10.1 us: ratio 0.04-0.05
//   10,000 waiting  indexes 0.48-0.88 us, list 104-160 us: ratio 0.005
#include <benchmark/benchmark.h>

#include "radio/file_envoi.h"
#include "tests/radio/file_lineaire.h"

#include <cstdint>
#include <string>

namespace {

using namespace tarvik::radio;

// Kinds mixed as a busy station queues them: texts, receipts, positions for
// several nodes, a status now and then; times spread over a few minutes.
EntreeEnvoi entree(std::uint64_t i) {
    const PositionAir ici{481234567, 64567890, 342, 1795000000, 80};
    const std::uint64_t le = 1'000'000 + (i * 7919) % 200'000;
    switch (i % 5) {
        case 0: return {TexteGroupe{static_cast<std::uint16_t>(i), "Point d'eau à 300 m " + std::to_string(i)}, le};
        case 1: return {AccuseReception{}, le, static_cast<std::uint32_t>(i % 50)};
        case 2: return {Position{ici}, le, static_cast<std::uint32_t>(i)};
        case 3: return {TexteDirect{static_cast<std::uint16_t>(i), "Reçu"}, le, 42};
        default: return {i % 20 == 4 ? MessageAir{Statut{1, ici}} : MessageAir{Indicatif{"F4ABC"}}, le};
    }
}

constexpr std::uint64_t maintenant = 1'300'000;

void File_tarvik(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    FileEnvoi file;
    for (std::uint64_t i = 0; i < n; ++i) file.ajouter(entree(i));
    std::uint64_t suivant = n;
    for (auto _ : state) {
        const auto r = prochain_envoi(file, maintenant);
        benchmark::DoNotOptimize(file.retirer(*r));
        file.ajouter(entree(suivant++));
    }
}

void File_liste(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    FileLineaire file;
    for (std::uint64_t i = 0; i < n; ++i) file.entrees.push_back(entree(i));
    std::uint64_t suivant = n;
    for (auto _ : state) {
        const auto i = file.prochain(maintenant);
        EntreeEnvoi pris = std::move(file.entrees[*i]);
        file.entrees.erase(file.entrees.begin() + static_cast<std::ptrdiff_t>(*i));
        benchmark::DoNotOptimize(pris);
        file.entrees.push_back(entree(suivant++));
    }
}

BENCHMARK(File_tarvik)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(File_liste)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
