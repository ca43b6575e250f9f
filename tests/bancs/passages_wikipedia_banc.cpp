// The assistant's Wikipedia excerpts: one call over two archives of 30,000
// articles with complete full-text indexes (trente_mille.zim and
// trente_mille_titres.zim of scripts/archives-zim-banc), archives freshly
// opened for each call, against libzim (libzim-dev) opening the same two
// archives and reading the same articles. The call does the title lookup,
// two full-text queries, the reads, the cutting and the scoring; libzim's
// side is the reads alone, the floor of any way of doing it.
//
// Closing note, 2026-12-18, bancs preset (RelWithDebInfo), shared 15-core
// machine (load ~12), a question naming one article of each archive:
//   one call     34.5 ms (6 articles read, 13 passages)
//   libzim       22.0 ms for the same 6 articles
//   ratio 1.57; the budget of a call is 200 ms
#include <benchmark/benchmark.h>

#include <zim/archive.h>
#include <zim/item.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "moteur/wikipedia/index_wikipedia.h"
#include "moteur/wikipedia/livres_wikipedia.h"
#include "moteur/wikipedia/passages_wikipedia.h"
#include "moteur/zim/zim.h"

namespace {

namespace fs = std::filesystem;
namespace tz = tarvik::zim;
namespace tw = tarvik::wikipedia;

const std::vector<std::string> NOMS = {"trente_mille.zim", "trente_mille_titres.zim"};

fs::path dossier_archives() {
    const char* dossier = std::getenv("TARVIK_ZIM_BANC");
    return fs::path(dossier ? dossier : TARVIK_ZIM_BANC_DEFAUT);
}

// A data folder beside the archives, its indexes built once and kept.
const fs::path& donnees() {
    static const fs::path d = [] {
        const fs::path d = dossier_archives() / "passages-donnees";
        fs::create_directories(d / "wikipedia");
        tw::SortiesIndexation sorties;
        sorties.octets_libres = [](const fs::path&) { return std::optional<std::uint64_t>(std::uint64_t{1} << 40); };
        for (const auto& nom : NOMS) {
            if (!fs::exists(d / "wikipedia" / nom)) fs::create_symlink(dossier_archives() / nom, d / "wikipedia" / nom);
            const auto archive = tz::ouvrir_zim(d / "wikipedia" / nom);
            const fs::path index = tw::chemin_index_wikipedia(d / "index", archive.chemin());
            if (!std::holds_alternative<tw::IndexComplet>(tw::ouvrir_index_wikipedia(index, archive))) {
                tw::EtatWikipedia etat(d);
                tw::indexer_archive(etat, sorties, nom);
            }
        }
        return d;
    }();
    return d;
}

std::vector<tw::WikipediaDisponible> disponibles() {
    std::vector<fs::path> chemins;
    for (const auto& nom : NOMS) chemins.push_back(donnees() / "wikipedia" / nom);
    return tw::wikipedias_disponibles(chemins, donnees() / "index");
}

// A question naming an article of each archive: the titled archive's by its
// path, the other's words only through the full-text index.
const std::string& question() {
    static const std::string q = [] {
        std::string titres[2];
        for (std::size_t i = 0; i < 2; ++i) {
            const auto a = tz::ouvrir_zim(dossier_archives() / NOMS[i]);
            titres[i] = tz::lire_entree_zim(a, tz::entree_par_titre(a, 12'345)).titre;
        }
        return "Que faire contre " + titres[1] + " ou " + titres[0] + " ?";
    }();
    return q;
}

bool presentes(benchmark::State& state) {
    for (const auto& nom : NOMS)
        if (!fs::exists(dossier_archives() / nom)) {
            state.SkipWithError(("missing " + nom + ": run scripts/archives-zim-banc").c_str());
            return false;
        }
    return true;
}

void Passages_tarvik(benchmark::State& state) {
    if (!presentes(state)) return;
    std::size_t passages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto d = disponibles();
        state.ResumeTiming();
        passages = tw::passages_wikipedia(question(), tarvik::Langue::francais, d).size();
    }
    state.counters["passages"] = static_cast<double>(passages);
    state.SetLabel(question());
}

void Passages_lectures_libzim(benchmark::State& state) {
    if (!presentes(state)) return;
    // The articles the call chose: archive and path from each document id.
    std::vector<std::pair<std::string, std::string>> articles;
    for (const auto& p : tw::passages_wikipedia(question(), tarvik::Langue::francais, disponibles())) {
        const auto fichier = p.document_id.find(':', 10) + 1;
        const auto diese = p.document_id.find('#');
        std::pair<std::string, std::string> a{p.document_id.substr(fichier, diese - fichier),
                                              p.document_id.substr(diese + 1)};
        if (articles.empty() || articles.back() != a) articles.push_back(a);
    }
    std::size_t octets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<zim::Archive> archives;
        for (const auto& nom : NOMS) archives.emplace_back((dossier_archives() / nom).string());
        state.ResumeTiming();
        octets = 0;
        for (const auto& [fichier, chemin] : articles)
            for (std::size_t i = 0; i < NOMS.size(); ++i)
                if (NOMS[i] == fichier) octets += archives[i].getEntryByPath(chemin).getItem(true).getData().size();
        benchmark::DoNotOptimize(octets);
    }
    state.counters["articles"] = static_cast<double>(articles.size());
}

BENCHMARK(Passages_tarvik)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(Passages_lectures_libzim)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

}  // namespace
