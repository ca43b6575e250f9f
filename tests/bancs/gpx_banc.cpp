// The GPX import of a file at the size limits: 500 000 track points, some
// 46 MB (the most gpsbabel writes for that many points with elevations
// and still under 50 MiB), written by gpsbabel itself, then read by
// importer_fichier_gpx beside `gpsbabel -i gpx -f big.gpx -o unicsv -F
// /dev/null` reading the same file, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "moteur/carte/gpx_lecture.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik;

constexpr int points = 500'000;

// The run's folder, removed at exit: the files take some 60 MB.
struct Dossier {
    fs::path chemin = fs::temp_directory_path() / ("tarvik-gpx-banc-" + std::to_string(::getpid()));
    Dossier() { fs::create_directories(chemin); }
    ~Dossier() {
        std::error_code ec;
        fs::remove_all(chemin, ec);
    }
};

// A wandering track with elevations, as unicsv, turned into GPX 1.1 by gpsbabel.
const fs::path& fichier_gpx() {
    static const Dossier dossier;
    static const fs::path f = [] {
        const fs::path& d = dossier.chemin;
        {
            std::ofstream csv(d / "big.csv");
            csv << "lat,lon,ele\n";
            char ligne[96];
            for (int i = 0; i < points; ++i) {
                std::snprintf(ligne, sizeof ligne, "%.7f,%.7f,%.1f\n", 43.5 + 1e-5 * i + 1e-3 * std::sin(i / 50.0),
                              3.5 + 1e-5 * i, 100 + 50 * std::sin(i / 1000.0));
                csv << ligne;
            }
        }
        const std::string commande = "gpsbabel -t -i unicsv -f '" + (d / "big.csv").string() +
                                     "' -o gpx,gpxver=1.1 -F '" + (d / "big.gpx").string() + "'";
        if (std::system(commande.c_str()) != 0) return fs::path();
        return d / "big.gpx";
    }();
    return f;
}

const std::vector<std::uint8_t>& octets_gpx() {
    static const std::vector<std::uint8_t> o = [] {
        std::ifstream f(fichier_gpx(), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
    }();
    return o;
}

void BM_importer_fichier_gpx(benchmark::State& etat) {
    const auto& o = octets_gpx();
    if (o.empty()) {
        etat.SkipWithError("gpsbabel did not write the file: run scripts/installer");
        return;
    }
    std::size_t sommets = 0;
    for (auto _ : etat) {
        const auto elements = carte::importer_fichier_gpx(o, "big.gpx", carte::limites_gpx).elements;
        sommets = elements.front().geometrie.size();
        benchmark::DoNotOptimize(elements);
    }
    etat.counters["octets"] = static_cast<double>(o.size());
    etat.counters["geometrie_octets"] = static_cast<double>(sommets);
}
BENCHMARK(BM_importer_fichier_gpx)->Unit(benchmark::kMillisecond);

// gpsbabel's process, start included, reading the file from the page cache.
void BM_gpsbabel(benchmark::State& etat) {
    if (octets_gpx().empty()) {
        etat.SkipWithError("gpsbabel did not write the file: run scripts/installer");
        return;
    }
    const std::string commande = "gpsbabel -i gpx -f '" + fichier_gpx().string() + "' -o unicsv -F /dev/null";
    for (auto _ : etat) {
        const auto debut = std::chrono::steady_clock::now();
        if (std::system(commande.c_str()) != 0) {
            etat.SkipWithError("gpsbabel did not run");
            return;
        }
        etat.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count());
    }
}
BENCHMARK(BM_gpsbabel)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Closing note, 2026-12-28 night, bancs preset, three cores (taskset), load
// 6-10, three repetitions each, one import of the 46.3 MB file of 500 000
// track points (one line element, its geometry 10.4 MB of JSON):
//   importer_fichier_gpx   343 ms  (decoding, reading, the geometry text)
//   gpsbabel              1796 ms  (its process start included, unicsv to /dev/null)
// Ratio to gpsbabel: 0.19.
