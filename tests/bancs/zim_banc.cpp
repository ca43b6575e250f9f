// The ZIM reader against libzim (libzim-dev, linked into this benchmark
// only), same run, same archives: opening, then 5,000 random front-article
// reads (one seed: the same positions for both) from a freshly opened archive.
// The archives come from scripts/archives-zim-banc (folder TARVIK_ZIM_BANC,
// else build/bancs/zim).
//
// Closing note, 2026-12-18, bancs preset, a shared 15-core machine (load ~25):
//   doc_python.zim (9 MB, 34 zstd clusters, articles of 95 KB on average)
//     opening   tarvik 38 us, libzim 2,200 us
//     one read  tarvik 0.87 ms, libzim 0.70 ms: ratio 1.24
//   trente_mille.zim (32 MB, 33,000 front articles of 2.6 KB)
//     opening   tarvik 45 us, libzim 4,100 us
//     one read  tarvik 2.0 ms, libzim 3.1 ms: ratio 0.64
// libzim keeps 16 clusters where we keep 8; with ZIM_CLUSTERCACHE=8 it
// reads doc_python in 1.10 ms a read (ratio 0.80): per decompression we are
// the faster, the gap on doc_python is the hit rate of the smaller cache.
//
// Closing note, 2026-12-28, same machine (load 11-13), two runs, clusters
// decoded in one pass into a buffer sized from the largest decoded before,
// with the program's allocator settings:
//   doc_python    tarvik 0.68-0.73 ms, libzim 0.50-0.52 ms: ratio 1.32-1.46;
//                 libzim with ZIM_CLUSTERCACHE=8: 0.73 ms (ratio about 1.0).
//                 libzim also stops decoding at the blob it reads.
//   trente_mille  tarvik 1.68-1.79 ms, libzim 1.95-2.30 ms: ratio 0.78-0.86.
//
// Closing note, 2026-12-28 evening (load 6-12), reads that learn a blob's
// length from the offset table before decoding it (a cluster within the
// cache's budget then decoded whole in one pass), against the build before,
// two runs each:
//   doc_python    0.77-0.92 ms, before 0.79-1.04 ms
//   trente_mille  2.07 ms, before 1.72-1.81 ms: the table's first block is
//                 decoded twice; libzim in the same run 2.37 ms.
#include <benchmark/benchmark.h>

#include <zim/archive.h>
#include <zim/item.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "moteur/zim/zim.h"

namespace {

namespace fs = std::filesystem;
namespace tz = tarvik::zim;

constexpr int LECTURES = 5000;
constexpr unsigned GRAINE = 62;

fs::path archive(const std::string& nom) {
    const char* dossier = std::getenv("TARVIK_ZIM_BANC");
    return fs::path(dossier ? dossier : TARVIK_ZIM_BANC_DEFAUT) / nom;
}

std::vector<std::uint32_t> positions(std::uint32_t n) {
    std::mt19937 hasard(GRAINE);
    std::uniform_int_distribution<std::uint32_t> tirage(0, n - 1);
    std::vector<std::uint32_t> p(LECTURES);
    for (auto& x : p) x = tirage(hasard);
    return p;
}

bool presente(benchmark::State& state, const fs::path& chemin) {
    if (fs::exists(chemin)) return true;
    state.SkipWithError(("missing " + chemin.string() + ": run scripts/archives-zim-banc").c_str());
    return false;
}

void Ouverture_tarvik(benchmark::State& state, const std::string& nom) {
    const fs::path chemin = archive(nom);
    if (!presente(state, chemin)) return;
    for (auto _ : state) benchmark::DoNotOptimize(tz::ouvrir_zim(chemin).liste_titres().positions());
}

void Ouverture_libzim(benchmark::State& state, const std::string& nom) {
    const fs::path chemin = archive(nom);
    if (!presente(state, chemin)) return;
    for (auto _ : state) benchmark::DoNotOptimize(::zim::Archive(chemin.string()).getArticleCount());
}

void Lectures_tarvik(benchmark::State& state, const std::string& nom) {
    const fs::path chemin = archive(nom);
    if (!presente(state, chemin)) return;
    std::size_t octets = 0;
    for (auto _ : state) {
        const tz::ArchiveZim a = tz::ouvrir_zim(chemin);
        for (const std::uint32_t p : positions(a.liste_titres().positions())) {
            const tz::EntreeZim e = tz::suivre_redirections_zim(a, tz::lire_entree_zim(a, tz::entree_par_titre(a, p)));
            octets += tz::contenu_entree_zim(a, e).size();
        }
    }
    state.counters["octets_par_lecture"] = static_cast<double>(octets) / static_cast<double>(state.iterations() * LECTURES);
    state.counters["lecture_ms"] = benchmark::Counter(static_cast<double>(state.iterations() * LECTURES),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Lectures_libzim(benchmark::State& state, const std::string& nom) {
    const fs::path chemin = archive(nom);
    if (!presente(state, chemin)) return;
    std::size_t octets = 0;
    for (auto _ : state) {
        const ::zim::Archive a(chemin.string());
        for (const std::uint32_t p : positions(a.getArticleCount())) {
            const ::zim::Item item = a.getEntryByTitle(p).getItem(true);
            octets += item.getData().size();
        }
    }
    state.counters["octets_par_lecture"] = static_cast<double>(octets) / static_cast<double>(state.iterations() * LECTURES);
    state.counters["lecture_ms"] = benchmark::Counter(static_cast<double>(state.iterations() * LECTURES),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(Ouverture_tarvik, doc_python, std::string("doc_python.zim"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ouverture_libzim, doc_python, std::string("doc_python.zim"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ouverture_tarvik, trente_mille, std::string("trente_mille.zim"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ouverture_libzim, trente_mille, std::string("trente_mille.zim"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Lectures_tarvik, doc_python, std::string("doc_python.zim"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Lectures_libzim, doc_python, std::string("doc_python.zim"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Lectures_tarvik, trente_mille, std::string("trente_mille.zim"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Lectures_libzim, trente_mille, std::string("trente_mille.zim"))->Unit(benchmark::kMillisecond)->Iterations(3);
