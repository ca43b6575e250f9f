// The logbook list and export over 10,000 entries (three incidents, every
// fifth with a position, a few with several lines). The list reads the whole
// table and filters in memory. The peer is the sqlcipher shell reading the
// same table in the same order with `.timer on`: the bench leaves the file
// at TARVIK_BANC_CARNET (default /tmp/tarvik-banc-carnet.sqlite) for it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "moteur/base/sqlite.h"
#include "moteur/carnet/carnet.h"
#include "moteur/carnet/export_carnet.h"
#include "moteur/foyer/ouverture.h"

namespace {

namespace fs = std::filesystem;
using tarvik::base::Connexion;
namespace carnet = tarvik::carnet;

fs::path chemin_base() {
    const char* v = std::getenv("TARVIK_BANC_CARNET");
    return v ? fs::path(v) : fs::path("/tmp/tarvik-banc-carnet.sqlite");
}

Connexion& carnet_rempli() {
    static Connexion c = [] {
        fs::remove(chemin_base());
        auto c = Connexion::ouvrir(chemin_base(), Connexion::Acces::lecture_ecriture_creation);
        tarvik::foyer::ouvrir_base_foyer(c);
        c.executer("BEGIN");
        auto r = c.preparer(
            "INSERT INTO carnet_de_bord (le, categorie, texte, lat, lon, auteur, evenement_scenario, evenement_debut) "
            "VALUES (datetime('2024-01-01', ?1), ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        const char* categories[] = {"evenement", "decision", "sante", "ressources", "radio", "meteo"};
        const char* auteurs[] = {"", "Marie", "Léa", "Jean-Pierre"};
        const char* scenarios[] = {"inondation", "tempete", "canicule"};
        for (int i = 0; i < 10000; ++i) {
            r.reinitialiser();
            r.lier(1, "+" + std::to_string(i * 7) + " minutes").lier(2, std::string_view(categories[i % 6]));
            r.lier(3, "Note " + std::to_string(i) + (i % 9 ? " : eau potable distribuée au gymnase." :
                                                             "\nDeuxième ligne, débit réduit.\nTroisième."));
            if (i % 5 == 0) r.lier(4, 48.85 + i * 1e-5).lier(5, 2.35 - i * 1e-5);
            else r.lier_nul(4).lier_nul(5);
            r.lier(6, std::string_view(auteurs[i % 4]));
            if (i % 4 == 3) r.lier_nul(7).lier_nul(8);
            else r.lier(7, std::string_view(scenarios[i / 3400])).lier(8, "2024-0" + std::to_string(i / 3400 + 1) + "-01 00:00:00");
            r.pas();
        }
        c.executer("COMMIT");
        return c;
    }();
    return c;
}

void BM_entrees_carnet(benchmark::State& state, carnet::FiltreCarnet filtre) {
    auto& c = carnet_rempli();
    // As the command answers: the entries and their JSON array.
    for (auto _ : state) {
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        for (const auto& e : carnet::carnet_recent(c, filtre)) liste.push_back(carnet::entree_en_json(e));
        benchmark::DoNotOptimize(liste);
    }
}
BENCHMARK_CAPTURE(BM_entrees_carnet, tout, carnet::FiltreCarnet{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_entrees_carnet, recherche, carnet::FiltreCarnet{std::nullopt, "EAU Gymnase", std::nullopt})
    ->Unit(benchmark::kMillisecond);

void BM_exporter_carnet(benchmark::State& state) {
    auto& c = carnet_rempli();
    const fs::path dossier = fs::temp_directory_path() / "tarvik-banc-carnet-exports";
    for (auto _ : state) {
        benchmark::DoNotOptimize(carnet::exporter_carnet(c, {}, tarvik::Langue::francais, dossier));
        state.PauseTiming();
        fs::remove_all(dossier);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_exporter_carnet)->Unit(benchmark::kMillisecond);

}  // namespace
