// Radio coverage of one station at 20 km and at 60 km, and the links of 10
// stations, each beside SPLAT! doing the same work on the same tiles in the
// same run: `splat -L` (area path loss, its default model) with -R 20 and
// -R 60, and one `splat -t -r` point-to-point run per pair of stations.
// The terrain files are made once by srtm2sdf, not timed. SPLAT!'s figures
// include starting the program and loading its terrain files. CPU time is
// the process's own for ours (every worker thread) and the children's for
// SPLAT!, reported in the counter cpu_ms per iteration.
//
// Closing note, 2026-12-29, bancs preset, shared 15-core machine (load
// 15-30), taskset -c 6-8, two rounds, each build before and after the
// change in turn: the radials at SPLAT!'s resolution (6,352 x 768 steps of
// 78 m) took 36.6-37.7 s of CPU beside splat -L -R 60's 35.7-38.2 s (ratio
// 0.99-1.03); with each radial's least-squares sums carried from prefix to
// prefix and the diffraction scan two samples at a time, 22.5-24.4 s beside
// 35.1-40.2 s (ratio 0.61-0.64). Our own 60 km grid: 925-953 ms of CPU,
// then 630-642 ms. The fingerprint of the margins is the same in all four.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "moteur/carte/couverture.h"
#include "moteur/carte/liaisons.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik;

constexpr double lon0 = 2.5, lat0 = 46.5, hauteur = 10;

struct Dossier {
    fs::path chemin = fs::temp_directory_path() / ("tarvik-couverture-banc-" + std::to_string(::getpid()));
    ~Dossier() {
        std::error_code ec;
        fs::remove_all(chemin, ec);
    }
};

const fs::path& dossier() {
    static const Dossier d;
    return d.chemin;
}

// Nine 1201 × 1201 tiles around the station (60 km reaches into each), one
// relief of hills and valleys a few kilometres across running over their
// edges; and SPLAT!'s terrain files of the same tiles.
const fs::path& dossier_relief() {
    static const fs::path d = [] {
        const fs::path p = dossier() / "relief", sdf = dossier() / "splat";
        fs::create_directories(sdf);
        constexpr int cote = 1201;
        std::vector<char> octets(2 * static_cast<std::size_t>(cote) * cote);
        for (int lat = 45; lat <= 47; ++lat)
            for (int lon = 1; lon <= 3; ++lon) {
                for (int r = 0; r < cote; ++r)
                    for (int c = 0; c < cote; ++c) {
                        const double y = (46 - lat) * 1200.0 + r, x = (lon - 2) * 1200.0 + c;
                        const auto v = static_cast<std::uint16_t>(
                            std::lround(420 + 180 * std::sin(y / 41.0) * std::cos(x / 29.0) + 90 * std::sin((x + y) / 17.0)));
                        const std::size_t i = 2 * (static_cast<std::size_t>(r) * cote + c);
                        octets[i] = static_cast<char>(v >> 8), octets[i + 1] = static_cast<char>(v & 0xFF);
                    }
                char nom[32];
                std::snprintf(nom, sizeof nom, "N%02dE%03d", lat, lon);
                fs::create_directories(p / (std::string("N") + std::to_string(lat)));
                const fs::path tuile = p / (std::string("N") + std::to_string(lat)) / (std::string(nom) + ".hgt");
                std::ofstream(tuile, std::ios::binary).write(octets.data(), static_cast<std::streamsize>(octets.size()));
                const std::string commande = "cd '" + sdf.string() + "' && srtm2sdf '" + tuile.string() + "' > /dev/null 2>&1";
                if (std::system(commande.c_str()) != 0) std::fprintf(stderr, "srtm2sdf failed on %s\n", nom);
            }
        return p;
    }();
    return d;
}

void site(const std::string& nom, carte::PositionCarte p) {
    char texte[160];
    std::snprintf(texte, sizeof texte, "%s\n%.7f\n%.7f\n%.2f m\n", nom.c_str(), p.second, -p.first, hauteur);
    std::ofstream(dossier() / "splat" / (nom + ".qth")) << texte;
    std::ofstream(dossier() / "splat" / (nom + ".lrp"))
        << "15.000\n0.005\n301.000\n869.525\n5\n1\n0.50\n0.50\n";
}

double cpu_enfants_ms() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3 + u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3;
}

double cpu_soi_ms() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3 + u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3;
}

// Ten stations within some 25 km of each other.
std::vector<carte::PositionCarte> dix_postes() {
    std::vector<carte::PositionCarte> p;
    for (int i = 0; i < 10; ++i)
        p.emplace_back(lon0 + 0.3 * std::cos(i * 2.4) * (0.3 + 0.07 * i), lat0 + 0.2 * std::sin(i * 2.4) * (0.3 + 0.07 * i));
    return p;
}

void couverture(benchmark::State& etat, double rayon_km) {
    carte::Relief relief(dossier_relief());
    const auto h = carte::hypotheses_radio("long-fast", hauteur);
    const double debut = cpu_soi_ms();
    for (auto _ : etat)
        benchmark::DoNotOptimize(carte::couverture_json(carte::calculer_couverture({{lon0, lat0}}, rayon_km, h, relief)).dump());
    etat.counters["cpu_ms"] = (cpu_soi_ms() - debut) / static_cast<double>(etat.iterations());
}

void splat_zone(benchmark::State& etat, double rayon_km) {
    dossier_relief();
    site("tx", {lon0, lat0});
    const std::string commande = "cd '" + (dossier() / "splat").string() +
                                 "' && timeout 600 splat -t tx.qth -L 10 -metric -R " + std::to_string(rayon_km) +
                                 " -m 1.333 -d . -N -ano zone.txt -o zone.ppm > /dev/null 2>&1";
    const double debut = cpu_enfants_ms();
    for (auto _ : etat)
        if (std::system(commande.c_str()) != 0) return etat.SkipWithError("splat -L failed");
    etat.counters["cpu_ms"] = (cpu_enfants_ms() - debut) / static_cast<double>(etat.iterations());
}

void BM_couverture_20km(benchmark::State& etat) { couverture(etat, 20); }
BENCHMARK(BM_couverture_20km)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_splat_L_20km(benchmark::State& etat) { splat_zone(etat, 20); }
BENCHMARK(BM_splat_L_20km)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
void BM_couverture_60km(benchmark::State& etat) { couverture(etat, 60); }
BENCHMARK(BM_couverture_60km)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_splat_L_60km(benchmark::State& etat) { splat_zone(etat, 60); }
BENCHMARK(BM_splat_L_60km)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The radials at SPLAT!'s own resolution over 60 km (its -R 60 walks 6,352
// paths of 768 steps of 78 m), on all the cores the run is given; the
// fingerprint of the margins' bits tells two builds computed the same.
void BM_rayons_60km_resolution_splat(benchmark::State& etat) {
    carte::Relief relief(dossier_relief());
    const auto h = carte::hypotheses_radio("long-fast", hauteur);
    const carte::ParametresCouverture p{.rayon_m = 60000, .pas_m = 60000.0 / 768, .rayons = 6352, .echantillons = 768};
    std::uint64_t empreinte = 0;
    const double debut = cpu_soi_ms();
    for (auto _ : etat) {
        const auto r = carte::rayons_poste({lon0, lat0}, p, h, relief);
        empreinte = 0xcbf29ce484222325ULL;
        for (const float m : r->marges) {
            std::uint32_t bits;
            std::memcpy(&bits, &m, sizeof bits);
            empreinte = (empreinte ^ bits) * 0x100000001b3ULL;
        }
    }
    etat.counters["cpu_ms"] = (cpu_soi_ms() - debut) / static_cast<double>(etat.iterations());
    etat.counters["empreinte_bas"] = static_cast<double>(empreinte & 0xFFFFFF);
    etat.counters["empreinte_haut"] = static_cast<double>(empreinte >> 40);
}
BENCHMARK(BM_rayons_60km_resolution_splat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_liaisons_10_postes(benchmark::State& etat) {
    carte::Relief relief(dossier_relief());
    const auto h = carte::hypotheses_radio("long-fast", hauteur);
    const auto postes = dix_postes();
    const double debut = cpu_soi_ms();
    for (auto _ : etat) benchmark::DoNotOptimize(carte::liaisons_json(carte::calculer_liaisons(postes, h, relief)).dump());
    etat.counters["cpu_ms"] = (cpu_soi_ms() - debut) / static_cast<double>(etat.iterations());
    etat.counters["paires"] = static_cast<double>(carte::calculer_liaisons(postes, h, relief).size());
}
BENCHMARK(BM_liaisons_10_postes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_splat_point_a_point_10_postes(benchmark::State& etat) {
    dossier_relief();
    const auto postes = dix_postes();
    for (std::size_t i = 0; i < postes.size(); ++i) site("p" + std::to_string(i), postes[i]);
    std::string commande = "cd '" + (dossier() / "splat").string() + "'";
    for (std::size_t i = 0; i < postes.size(); ++i)
        for (std::size_t j = i + 1; j < postes.size(); ++j)
            commande += " && timeout 60 splat -t p" + std::to_string(i) + ".qth -r p" + std::to_string(j) +
                        ".qth -metric -f 869.525 -m 1.333 -d . > /dev/null 2>&1";
    const double debut = cpu_enfants_ms();
    for (auto _ : etat)
        if (std::system(commande.c_str()) != 0) return etat.SkipWithError("splat -t -r failed");
    etat.counters["cpu_ms"] = (cpu_enfants_ms() - debut) / static_cast<double>(etat.iterations());
}
BENCHMARK(BM_splat_point_a_point_10_postes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// Measured on 3 cores (taskset -c 4-6, 15 worker threads since 15
// processors are online), release build, machine shared with other builds
// (load about 10); wall time, then CPU time:
//   coverage 20 km (943 radials × 300 steps, 301 × 301 grid): 254 ms and
//     720 ms; splat -L 10 -R 20 on the same tiles: 2023 ms and 2018 ms, so
//     8.0 times the wall time and 2.8 times the CPU time of ours;
//   coverage 60 km (943 × 300, 301 × 301): 322 ms and 901 ms; splat -R 60:
//     31443 ms and 31415 ms, 98 times the wall time and 35 times the CPU;
//   links of 10 stations (45 pairs, up to 4001 samples each): 1.38 ms and
//     1.38 ms; the 45 point-to-point splat runs: 3575 ms and 3544 ms,
//     some 2600 times longer (each run starts the program and loads its
//     terrain file).
