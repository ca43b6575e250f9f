// Routes and reachable areas through our client (calculer_trajet with the
// relief pass and the answer's JSON, calculer_zone_atteignable) beside the
// same requests sent straight to the same valhalla_service by curl, on the
// same graph in the same run: a grid of 60 by 60 blocks that
// tests/donnees/carte/reseau_essai.py writes, built by
// scripts/graphe-itineraires with the engine of scripts/valhalla. curl's
// figure is its own time_total, without its process start. The closing note
// gives our client's overhead.
//
//   build/bancs/tests/bancs/bancs_itineraires
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "moteur/carte/itineraires.h"
#include "moteur/carte/relief.h"
#include "moteur/carte/trajets.h"
#include "moteur/carte/zones_atteignables.h"
#include "tests/bancs/temps_banc.h"
#include "tests/kit/ports.h"

namespace {

using tarvik::bancs::mediane;
using tarvik::bancs::ms_depuis;

namespace fs = std::filesystem;
using namespace tarvik::carte;

// What a command printed, its last line break taken off; none when it failed.
std::optional<std::string> sortie_de(const std::string& commande) {
    FILE* f = ::popen(commande.c_str(), "r");
    if (!f) return std::nullopt;
    std::string texte;
    char tampon[4096];
    for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, f)) > 0;) texte.append(tampon, n);
    if (::pclose(f) != 0) return std::nullopt;
    while (!texte.empty() && texte.back() == '\n') texte.pop_back();
    return texte;
}

void note_finale();

const Point coin_sud_ouest{2.3005, 48.8405}, coin_nord_est{2.4055, 48.9095}, centre{2.353, 48.875};

struct Banc {
    fs::path dossier = fs::temp_directory_path() / ("banc-itineraires-" + std::to_string(::getpid()));
    std::unique_ptr<EtatItineraires> etat;
    std::unique_ptr<Relief> relief;
    std::string erreur;

    Banc() {
        const std::string scripts = TARVIK_SCRIPTS;
        fs::create_directories(dossier);
        const auto moteur = sortie_de(scripts + "/valhalla");
        const fs::path osm = dossier / "grille.osm", pbf = dossier / "grille.osm.pbf", graphe = dossier / "graphe";
        if (!moteur || !sortie_de(std::string(TARVIK_PYTHON " ") + scripts +
                                  "/../tests/donnees/carte/reseau_essai.py --grille 60 " + osm.string()) ||
            !sortie_de("osmium cat --no-progress " + osm.string() + " -o " + pbf.string()) ||
            !sortie_de(scripts + "/graphe-itineraires " + pbf.string() + " " + graphe.string())) {
            erreur = "the engine or the graph could not be made (scripts/valhalla, osmium)";
            return;
        }
        const fs::path reseau = dossier / "donnees/carte/itineraires/reseau";
        fs::create_directories(reseau);
        fs::create_directories(dossier / "outils");
        fs::create_directory_symlink(*moteur, dossier / "outils/valhalla");
        fs::create_directory_symlink(graphe / "tuiles", reseau / "tuiles");
        fs::copy_file(graphe / "valhalla.json", reseau / "valhalla.json");
        ReglagesItineraires r;
        r.port = tarvik::test::port_libre();
        r.dossier_travail = dossier / "travail";
        etat = std::make_unique<EtatItineraires>(dossier, dossier / "donnees", r);
        relief = std::make_unique<Relief>(dossier / "donnees/carte/relief");
    }
    // After the runs, as the program ends: the closing note.
    ~Banc() {
        note_finale();
        if (etat) arreter_service_itineraires(*etat);
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
    std::string url(const char* action) const {
        return "http://127.0.0.1:" + std::to_string(etat->reglages.port) + "/" + action;
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

// curl's own time for the request, in milliseconds; a failure or an error
// status gives none.
std::optional<double> curl_direct(const std::string& url, const fs::path& corps) {
    const auto t = sortie_de("curl -sf --noproxy '*' -o /dev/null -w '%{time_total}' -H 'Content-Type: application/json' "
                             "--data-binary @" + corps.string() + " " + url);
    if (!t) return std::nullopt;
    return std::strtod(t->c_str(), nullptr) * 1000;
}

struct Mesures {
    const char* nom;
    std::vector<double> nous, direct;
};
Mesures mesures_route{"route", {}, {}}, mesures_zone{"reachable area", {}, {}};

// Each iteration runs both, in turns of order, so that the load of a shared
// machine falls on both sides alike.
template <typename Client>
void comparer(benchmark::State& etat, Mesures& m, const char* action, const std::string& corps, Client client) {
    Banc& b = banc();
    if (!b.erreur.empty()) return etat.SkipWithError(b.erreur.c_str());
    const fs::path fichier = b.dossier / (std::string(action) + ".json");
    std::ofstream(fichier) << corps;
    try {
        client();  // starts the server
    } catch (const std::exception& e) {
        return etat.SkipWithError(e.what());
    }
    std::size_t n = 0;
    for (auto _ : etat) {
        ++n;
        for (std::size_t tour = 0; tour < 2; ++tour) {
            if ((n + tour) % 2 == 0) {
                const auto debut = std::chrono::steady_clock::now();
                client();
                m.nous.push_back(ms_depuis(debut));
            } else {
                const auto t = curl_direct(b.url(action), fichier);
                if (!t) return etat.SkipWithError("curl's request failed");
                m.direct.push_back(*t);
            }
        }
    }
    etat.counters["nous_ms"] = mediane(m.nous);
    etat.counters["curl_ms"] = mediane(m.direct);
}

void BM_RouteBesideCurl(benchmark::State& etat) {
    const std::vector<Point> points{coin_sud_ouest, coin_nord_est};
    comparer(etat, mesures_route, "route", requete_route(points, "auto", {}, {}).dump(), [&] {
        Banc& b = banc();
        Itineraire i = calculer_trajet(*b.etat, points, {"voiture"}, {}, {});
        completer_relief(i, *b.relief);
        benchmark::DoNotOptimize(itineraire_json(i).dump());
    });
}

void BM_ReachableAreaBesideCurl(benchmark::State& etat) {
    comparer(etat, mesures_zone, "isochrone", requete_isochrone(centre, "pedestrian", 15, {}).dump(), [&] {
        benchmark::DoNotOptimize(calculer_zone_atteignable(*banc().etat, centre, "pied", 15, {}));
    });
}

void note_finale() {
    for (const Mesures* m : {&mesures_route, &mesures_zone}) {
        if (m->nous.empty() || m->direct.empty()) continue;
        // The fastest runs are the ones the machine's other work touched
        // least: their ratio is the overhead itself; the medians show the spread.
        const double min_nous = *std::min_element(m->nous.begin(), m->nous.end());
        const double min_direct = *std::min_element(m->direct.begin(), m->direct.end());
        const double nous = mediane(m->nous), direct = mediane(m->direct);
        std::printf("\n%s, %zu runs each. Fastest: ours %.2f ms, curl %.2f ms, overhead %.1f %%. "
                    "Medians: ours %.2f ms, curl %.2f ms, overhead %.1f %%.",
                    m->nom, m->nous.size(), min_nous, min_direct, 100 * (min_nous - min_direct) / min_direct, nous,
                    direct, 100 * (nous - direct) / direct);
    }
    std::printf("\n");
}

BENCHMARK(BM_RouteBesideCurl)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ReachableAreaBesideCurl)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
