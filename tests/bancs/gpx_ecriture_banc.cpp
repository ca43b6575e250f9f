// GPX export of one 500,000-point track (about 25 MiB of GPX), from the
// stored GeoJSON text to the file in the exports folder, beside gpsbabel
// writing GPX 1.1 from the same points (its process start and the reading
// of the points as unicsv included).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "moteur/carte/gpx_ecriture.h"

namespace {

namespace fs = std::filesystem;

constexpr int points_trace = 500'000;

struct DossierGpx {
    fs::path chemin = fs::temp_directory_path() / ("tarvik-banc-gpx-" + std::to_string(::getpid()));
    DossierGpx() { fs::create_directories(chemin); }
    ~DossierGpx() {
        std::error_code ignore;
        fs::remove_all(chemin, ignore);
    }
};

const DossierGpx& dossier_gpx() {
    static const DossierGpx d;
    return d;
}

double latitude(int i) { return 45.0 + i * 1.3e-6; }
double longitude(int i) { return 2.0 + i * 0.7e-6; }

const tarvik::foyer::ElementCarte& trace_longue() {
    static const tarvik::foyer::ElementCarte e = [] {
        tarvik::foyer::ElementCarte x;
        x.id = 1;
        x.genre = "trace";
        x.nom = "Randonnée";
        x.notes = "500 000 points";
        std::string g = R"({"type":"LineString","coordinates":[)";
        char tampon[64];
        for (int i = 0; i < points_trace; ++i) {
            std::snprintf(tampon, sizeof tampon, "%s[%.7f,%.7f]", i ? "," : "", longitude(i), latitude(i));
            g += tampon;
        }
        x.geometrie = g + "]}";
        return x;
    }();
    return e;
}

void BM_exporter_gpx(benchmark::State& etat) {
    const auto& e = trace_longue();
    for (auto _ : etat) benchmark::DoNotOptimize(tarvik::carte::exporter_gpx({e}, {1}, dossier_gpx().chemin / "exports"));
    etat.counters["octets"] = static_cast<double>(fs::file_size(dossier_gpx().chemin / "exports/Randonnée.gpx"));
}
BENCHMARK(BM_exporter_gpx)->Unit(benchmark::kMillisecond);

void BM_gpsbabel_gpx(benchmark::State& etat) {
    const fs::path csv = dossier_gpx().chemin / "points.csv";
    {
        std::ofstream f(csv);
        f << "No,Latitude,Longitude\n";
        char tampon[64];
        for (int i = 0; i < points_trace; ++i) {
            std::snprintf(tampon, sizeof tampon, "%d,%.7f,%.7f\n", i + 1, latitude(i), longitude(i));
            f << tampon;
        }
    }
    const std::string commande = "gpsbabel -t -i unicsv -f '" + csv.string() + "' -o gpx,gpxver=1.1 -F '" +
                                 (dossier_gpx().chemin / "gpsbabel.gpx").string() + "'";
    for (auto _ : etat) {
        const auto debut = std::chrono::steady_clock::now();
        if (std::system(commande.c_str()) != 0) {
            etat.SkipWithError("gpsbabel did not run");
            return;
        }
        etat.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count());
    }
    etat.counters["octets"] = static_cast<double>(fs::file_size(dossier_gpx().chemin / "gpsbabel.gpx"));
}
BENCHMARK(BM_gpsbabel_gpx)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Closing note, 2026-12-28 night, bancs preset, three cores (taskset), load
// 4-8, three repetitions, median wall time for the 500,000-point track:
//   exporter_gpx   453 ms  (JSON parse, text, 23.9 MB written and flushed)
//   gpsbabel      2916 ms  (process start, unicsv read, 26.0 MB of GPX out)
// Ratio to gpsbabel: 0.16. The spread of ours (up to 1 s) is the fsync.
