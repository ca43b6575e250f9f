// A 30 km viewshed and a contour run over 361 × 361 nodes, each beside the
// GDAL tool doing the same work on the same input in the same run:
// gdal_viewshed on the tile warped to 30 m UTM (the warp made once, not
// timed), gdal_contour on a raster whose pixel centres are our nodes. The
// GDAL figures include starting the tool, a few milliseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "moteur/carte/courbes.h"
#include "moteur/carte/vue.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik;

constexpr double lon0 = 2.5, lat0 = 46.5, oeil = 10, rayon_km = 30;
// Half a degree north-south and as many metres east-west: 361 × 361 nodes.
constexpr double ouest = 2.1003, sud = 46.2007, est = 2.8267, nord = 46.7007, equidistance = 10;

// The run's files (the warped raster is some 20 MB), removed at exit.
struct Dossier {
    fs::path chemin = fs::temp_directory_path() / ("tarvik-vue-banc-" + std::to_string(::getpid()));
    ~Dossier() {
        std::error_code ec;
        fs::remove_all(chemin, ec);
    }
};

const fs::path& dossier() {
    static const Dossier d;
    return d.chemin;
}

// N46/N46E002.hgt of 1201 × 1201 samples: hills and valleys a few kilometres across.
const fs::path& dossier_relief() {
    static const fs::path d = [] {
        const fs::path p = dossier() / "relief";
        fs::create_directories(p / "N46");
        constexpr int cote = 1201;
        std::vector<char> octets(2 * static_cast<std::size_t>(cote) * cote);
        for (int r = 0; r < cote; ++r)
            for (int c = 0; c < cote; ++c) {
                const auto v = static_cast<std::uint16_t>(
                    std::lround(420 + 180 * std::sin(r / 41.0) * std::cos(c / 29.0) + 90 * std::sin((r + c) / 17.0)));
                const std::size_t i = 2 * (static_cast<std::size_t>(r) * cote + c);
                octets[i] = static_cast<char>(v >> 8), octets[i + 1] = static_cast<char>(v & 0xFF);
            }
        std::ofstream(p / "N46/N46E002.hgt", std::ios::binary).write(octets.data(), static_cast<std::streamsize>(octets.size()));
        return p;
    }();
    return d;
}

std::string sortie(const std::string& commande) {
    std::string texte;
    if (FILE* f = popen(commande.c_str(), "r")) {
        char tampon[256];
        while (std::fgets(tampon, sizeof tampon, f)) texte += tampon;
        pclose(f);
    }
    return texte;
}

void BM_vue_30km(benchmark::State& etat) {
    carte::Relief relief(dossier_relief());
    for (auto _ : etat) benchmark::DoNotOptimize(carte::vue_json(carte::calculer_vue(lon0, lat0, oeil, 0, rayon_km, relief)));
}
BENCHMARK(BM_vue_30km)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_gdal_viewshed_30km(benchmark::State& etat) {
    const std::string tuile = (dossier_relief() / "N46/N46E002.hgt").string(), utm = (dossier() / "utm.tif").string();
    const std::string gauchir = "gdalwarp -q -overwrite -t_srs EPSG:32631 -tr 30 30 -r bilinear '" + tuile + "' '" + utm + "'";
    if (std::system(gauchir.c_str()) != 0) return etat.SkipWithError("gdalwarp failed");
    double x = 0, y = 0;
    const auto xy = sortie("echo 2.5 46.5 | gdaltransform -s_srs EPSG:4326 -t_srs EPSG:32631 -output_xy");
    if (std::sscanf(xy.c_str(), "%lf %lf", &x, &y) != 2) return etat.SkipWithError("gdaltransform failed");
    char commande[512];
    std::snprintf(commande, sizeof commande, "gdal_viewshed -q -ox %.3f -oy %.3f -oz %g -tz 0 -md %g -cc 0.85714 '%s' '%s'",
                  x, y, oeil, rayon_km * 1000, utm.c_str(), (dossier() / "vs.tif").c_str());
    for (auto _ : etat)
        if (std::system(commande) != 0) return etat.SkipWithError("gdal_viewshed failed");
}
BENCHMARK(BM_gdal_viewshed_30km)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_courbes_361(benchmark::State& etat) {
    carte::Relief relief(dossier_relief());
    std::size_t lignes = 0;
    for (auto _ : etat) {
        const auto courbes = carte::calculer_courbes(ouest, sud, est, nord, equidistance, relief);
        lignes = courbes.size();
        benchmark::DoNotOptimize(carte::courbes_json(courbes).dump());
    }
    etat.counters["lignes"] = static_cast<double>(lignes);
    const auto g = carte::grille_courbes(ouest, sud, est, nord);
    etat.counters["noeuds"] = static_cast<double>(g.lignes) * g.colonnes;
}
BENCHMARK(BM_courbes_361)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_gdal_contour_361(benchmark::State& etat) {
    carte::Relief relief(dossier_relief());
    const auto g = carte::echantillonner_courbes(ouest, sud, est, nord, relief);
    const std::string bil = (dossier() / "noeuds.bil").string(), json = (dossier() / "courbes.geojson").string();
    std::vector<float> valeurs(g.valeurs.begin(), g.valeurs.end());
    std::ofstream(bil, std::ios::binary).write(reinterpret_cast<const char*>(valeurs.data()),
                                                static_cast<std::streamsize>(valeurs.size() * sizeof(float)));
    char entete[512];
    std::snprintf(entete, sizeof entete,
                  "BYTEORDER I\nLAYOUT BIL\nNROWS %u\nNCOLS %u\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\n"
                  "ULXMAP %.15f\nULYMAP %.15f\nXDIM %.17g\nYDIM %.17g\n",
                  g.lignes, g.colonnes, g.ouest, g.nord, g.pas_lon, g.pas_lat);
    std::ofstream(dossier() / "noeuds.hdr") << entete;
    const std::string commande = "rm -f '" + json + "' && gdal_contour -q -a elev -i " + std::to_string(equidistance) +
                                 " -f GeoJSON '" + bil + "' '" + json + "'";
    for (auto _ : etat)
        if (std::system(commande.c_str()) != 0) return etat.SkipWithError("gdal_contour failed");
    etat.counters["noeuds"] = static_cast<double>(g.valeurs.size());
}
BENCHMARK(BM_gdal_contour_361)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Measured on 3 cores (taskset -c 1-3), release build, medians of three
// repetitions, wall time:
//   viewshed 30 km (1257 radials × 400 samples, 400 × 400 grid): 19 ms,
//     gdal_viewshed on the same tile at 30 m: 162 ms, 8.5 times slower;
//   contours over 361 × 361 nodes at 10 m (1616 lines, answer as JSON text):
//     101 ms, gdal_contour to GeoJSON on the same nodes: 826 ms, 8.2 times slower.
