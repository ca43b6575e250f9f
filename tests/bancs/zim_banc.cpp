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
// Closing note, 2026-12-28, same machine (load 12-15), taskset -c 6-9, two
// runs, both readers keeping 8 clusters (ZIM_CLUSTERCACHE=8 for libzim),
// a cached Zstandard cluster decoded block by block only as far as the
// blobs read from it (92 % of our time was libzstd decoding whole clusters):
//   doc_python    p50 tarvik 0.41-0.42 ms, libzim 0.66-0.68 ms: ratio 0.62;
//                 p95 1.13-1.19 ms and 1.99-2.12 ms (0.57).
//                 Before the change, same run: p50 1.08-1.26 ms and
//                 0.92-1.05 ms (ratio 1.17-1.20), though 0.77 by the mean.
//                 libzim at its own 16 clusters: p50 0.17 ms (most reads
//                 hit its cache), tarvik 0.39 ms.
//   trente_mille  p50 tarvik 1.02-1.09 ms, libzim 2.22-2.28 ms: ratio 0.46-0.48.
//
// Closing note, 2026-12-29, same machine (load 14-15), taskset -c 6-9, three
// runs interleaved with the build before the change, libzim at its default
// 16 clusters: our cache sized by bytes alone (as many clusters as fit in
// 128 MiB, where it stopped at 8) holds all 34 of doc_python's.
//   doc_python    p50 tarvik 8.7-9.9 us, libzim 265-289 us: ratio 0.03-0.04;
//                 p95 33-42 us and 3.3-3.6 ms. Before, same runs: p50
//                 421-587 us beside libzim's 246-314 us (ratio 1.58-1.87).
#include <benchmark/benchmark.h>

#include <zim/archive.h>
#include <zim/item.h>

#include <algorithm>
#include <chrono>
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

// libzim keeps 16 decompressed clusters unless ZIM_CLUSTERCACHE, read at
// each opening, says otherwise (it has no setter); ours keeps as many as fit
// in its byte budget. Each runs at its own default unless the environment
// sets libzim's, for the whole program: the search benchmarks too.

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

// Times one read into `durees`, in microseconds.
class Chrono {
public:
    explicit Chrono(std::vector<double>& durees) : durees_(durees), debut_(std::chrono::steady_clock::now()) {}
    ~Chrono() {
        durees_.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - debut_).count());
    }

private:
    std::vector<double>& durees_;
    std::chrono::steady_clock::time_point debut_;
};

void compter(benchmark::State& state, std::size_t octets, std::vector<double>& durees) {
    const auto n = static_cast<double>(durees.size());
    state.counters["octets_par_lecture"] = static_cast<double>(octets) / n;
    state.counters["lecture_ms"] = benchmark::Counter(static_cast<double>(state.iterations() * LECTURES),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::sort(durees.begin(), durees.end());
    state.counters["p50_us"] = durees[durees.size() / 2];
    state.counters["p95_us"] = durees[static_cast<std::size_t>(0.95 * (n - 1))];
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
    std::vector<double> durees;
    for (auto _ : state) {
        const tz::ArchiveZim a = tz::ouvrir_zim(chemin);
        for (const std::uint32_t p : positions(a.liste_titres().positions())) {
            const Chrono c(durees);
            const tz::EntreeZim e = tz::suivre_redirections_zim(a, tz::lire_entree_zim(a, tz::entree_par_titre(a, p)));
            octets += tz::contenu_entree_zim(a, e).size();
        }
    }
    compter(state, octets, durees);
}

void Lectures_libzim(benchmark::State& state, const std::string& nom) {
    const fs::path chemin = archive(nom);
    if (!presente(state, chemin)) return;
    std::size_t octets = 0;
    std::vector<double> durees;
    for (auto _ : state) {
        const ::zim::Archive a(chemin.string());
        for (const std::uint32_t p : positions(a.getArticleCount())) {
            const Chrono c(durees);
            const ::zim::Item item = a.getEntryByTitle(p).getItem(true);
            octets += item.getData().size();
        }
    }
    compter(state, octets, durees);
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
