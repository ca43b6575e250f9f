// Flood-zone lookup at a point over a database of 100,000 zones (a grid of
// squares with holes), built once by the tests' pack script: the bounding
// box R*Tree keeps each lookup to the few zones around the point.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "moteur/preparation/inondation.h"

namespace {

namespace fs = std::filesystem;

// Builds a database of 100,000 square zones on the first benchmark call, then times repeated
// lookups of one fixed point in it. DossierBanc writes the zones as JSON and passes that file to a
// Python script together with the path carte/zones-inondables.sqlite; a failed script aborts the
// program. The benchmark opens the bases from the same folder once, before its loop. The folder
// lives in a static, so it serves every call and is removed as the program ends.
struct DossierBanc {
    fs::path chemin = fs::temp_directory_path() / ("tarvik-banc-inondation-" + std::to_string(getpid()));
    DossierBanc() {
        fs::create_directories(chemin / "carte");
        nlohmann::json zones = nlohmann::json::array();
        const double pas = 0.01;
        for (int i = 0; i < 100000; ++i) {
            // Column i % 316, row i / 316: i = 38,070 gives column 150, row 120, so a corner at
            // (1.50, 1.20).
            const double x = (i % 316) * pas, y = (i / 316) * pas;
            auto carre = [&](double marge) {
                return nlohmann::json{{x + marge, y + marge}, {x + pas - marge, y + marge},
                                      {x + pas - marge, y + pas - marge}, {x + marge, y + pas - marge}};
            };
            zones.push_back({{"id", i + 1}, {"genre", "debordement"}, {"nom", "Zone " + std::to_string(i)},
                             {"tri", "FR_TRI_VAL_DE_LOIRE"}, {"anneaux", {carre(0), carre(0.003)}}});
        }
        std::ofstream(chemin / "zones.json") << zones.dump();
        const std::string commande = TARVIK_PYTHON " '" TARVIK_DONNEES_TEST "/preparation/creer_zones.py' '" +
                                     (chemin / "carte/zones-inondables.sqlite").string() + "' '" +
                                     (chemin / "zones.json").string() + "'";
        if (std::system(commande.c_str()) != 0) std::abort();
    }
    ~DossierBanc() {
        std::error_code ignore;
        fs::remove_all(chemin, ignore);
    }
};

void BM_ZonesInondablesAuPoint(benchmark::State& etat) {
    static const DossierBanc dossier;
    auto bases = tarvik::preparation::bases_zones_inondables(dossier.chemin);
    std::size_t trouvees = 0;
    for (auto _ : etat) {
        // The point is 0.0012 and 0.0013 in from the corner of square 38,070, short of the hole
        // that starts at 0.003, so exactly one zone holds it.
        const auto zones = tarvik::preparation::zones_inondables_au_point(bases, 1.5012, 1.2013);
        trouvees += zones.size();
        benchmark::DoNotOptimize(trouvees);
    }
    if (trouvees != static_cast<std::size_t>(etat.iterations())) etat.SkipWithError("the point should lie in exactly one zone");
}
BENCHMARK(BM_ZonesInondablesAuPoint);

}  // namespace
