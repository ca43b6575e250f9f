// One relief image of the map (a 256 × 256 web-map tile at zoom 12) over a
// one-arc-second elevation tile of 3601 × 3601 samples, cache warm and
// cold, beside gdalwarp making the same tile from the same file with the
// same bilinear resampling, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "moteur/carte/images_relief.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik;

constexpr std::uint32_t z = 12, x = 2076, y = 1448;  // inside N46E002
const std::string chemin_image = "/12/2076/1448.png";

// The tile folder with N46/N46E002.hgt: smooth hills, big-endian samples.
const fs::path& dossier_relief() {
    static const fs::path d = [] {
        const fs::path p = fs::temp_directory_path() / ("tarvik-relief-banc-" + std::to_string(::getpid())) / "relief";
        fs::create_directories(p / "N46");
        constexpr int cote = 3601;
        std::vector<char> octets(2 * static_cast<std::size_t>(cote) * cote);
        for (int r = 0; r < cote; ++r)
            for (int c = 0; c < cote; ++c) {
                const auto v = static_cast<std::uint16_t>(
                    std::lround(900 + 1100 * std::sin(r / 480.0) * std::cos(c / 690.0) - c / 12.0));
                const std::size_t i = 2 * (static_cast<std::size_t>(r) * cote + c);
                octets[i] = static_cast<char>(v >> 8), octets[i + 1] = static_cast<char>(v & 0xFF);
            }
        std::ofstream(p / "N46/N46E002.hgt", std::ios::binary).write(octets.data(), static_cast<std::streamsize>(octets.size()));
        return p;
    }();
    return d;
}

void BM_image_relief_cache_chaud(benchmark::State& etat) {
    carte::Relief relief(dossier_relief());
    if (carte::tuile_relief_png(chemin_image, relief).statut != 200) etat.SkipWithError("no image");
    for (auto _ : etat) benchmark::DoNotOptimize(carte::tuile_relief_png(chemin_image, relief));
}
BENCHMARK(BM_image_relief_cache_chaud)->Unit(benchmark::kMillisecond);

// Every image reads and converts the 26 MB file again (from the system's
// page cache: the disk is not measured).
void BM_image_relief_cache_froid(benchmark::State& etat) {
    carte::Relief relief(dossier_relief());
    for (auto _ : etat) {
        relief.vider();
        benchmark::DoNotOptimize(carte::tuile_relief_png(chemin_image, relief));
    }
}
BENCHMARK(BM_image_relief_cache_froid)->Unit(benchmark::kMillisecond);

// gdalwarp's process, start included, writing the same tile as a GeoTIFF
// (gdalwarp cannot write PNG itself; the encoding is ours alone).
void BM_gdalwarp(benchmark::State& etat) {
    const double origine = 3.14159265358979323846 * 6378137, taille = 2 * origine / (1 << z);
    char limites[160];
    std::snprintf(limites, sizeof limites, "%.6f %.6f %.6f %.6f", -origine + x * taille, origine - (y + 1) * taille,
                  -origine + (x + 1) * taille, origine - y * taille);
    const fs::path sortie = dossier_relief().parent_path() / "gdalwarp.tif";
    const std::string commande = "gdalwarp -q -overwrite -t_srs EPSG:3857 -te " + std::string(limites) +
                                 " -ts 256 256 -r bilinear '" + (dossier_relief() / "N46/N46E002.hgt").string() + "' '" +
                                 sortie.string() + "'";
    for (auto _ : etat) {
        const auto debut = std::chrono::steady_clock::now();
        if (std::system(commande.c_str()) != 0) {
            etat.SkipWithError("gdalwarp did not run");
            return;
        }
        etat.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count());
    }
}
BENCHMARK(BM_gdalwarp)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Closing note, 2026-12-28 evening, bancs preset, three cores (taskset), load
// 6-7, three repetitions each, wall time per image of /12/2076/1448:
//   cache warm   6.1 ms  (65,536 lookups and the PNG encoding)
//   cache cold  29.0 ms  (the 26 MB tile read from the page cache, swapped)
//   gdalwarp   108 ms    (its process start included, GeoTIFF out, no PNG)
// Ratio to gdalwarp: 0.06 warm, 0.27 cold.
