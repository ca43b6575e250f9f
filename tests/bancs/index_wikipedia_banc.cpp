// The full-text indexing job against libzim's own indexing cost, same run,
// same content: our job indexes trente_mille.zim (scripts/archives-zim-banc);
// libzim's writer (libzim-dev) writes that archive's front articles again
// with configIndexing true and false, one worker each; the difference of
// the two is what its Xapian index costs.
//
// Closing note, 2026-12-18, -O2 build of these sources, shared 15-core
// machine (load ~18), trente_mille.zim (31.6 MB, 30,000 front articles):
//   our job         7.9 s: 3,790 articles/s, 9.9 MB of HTML/s, index 52.8 MB
//   libzim writer   59.5 s without index, 107.0 s with: indexing 47.5 s,
//                   X/fulltext/xapian 22.7 MB
//   ratio (our job / libzim's indexing cost) 0.17; index size ratio 2.3
#include <benchmark/benchmark.h>

#include <zim/writer/creator.h>
#include <zim/writer/item.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "moteur/wikipedia/index_wikipedia.h"
#include "moteur/zim/zim.h"

namespace {

namespace fs = std::filesystem;
namespace tz = tarvik::zim;
namespace tw = tarvik::wikipedia;

const std::string NOM = "trente_mille.zim";

fs::path archive() {
    const char* dossier = std::getenv("TARVIK_ZIM_BANC");
    return fs::path(dossier ? dossier : TARVIK_ZIM_BANC_DEFAUT) / NOM;
}

struct Article {
    std::string chemin, titre, html;
};

// The front HTML articles, read once with our reader.
const std::vector<Article>& articles() {
    static const std::vector<Article> liste = [] {
        std::vector<Article> l;
        const tz::ArchiveZim a = tz::ouvrir_zim(archive());
        for (const auto& x : tw::articles_a_indexer(a))
            l.push_back({x.chemin, x.titre, tz::contenu_entree_zim(a, tz::lire_entree_zim(a, x.index))});
        return l;
    }();
    return liste;
}

double octets_html() {
    double n = 0;
    for (const auto& a : articles()) n += static_cast<double>(a.html.size());
    return n;
}

bool presente(benchmark::State& state) {
    if (fs::exists(archive())) return true;
    state.SkipWithError(("missing " + archive().string() + ": run scripts/archives-zim-banc").c_str());
    return false;
}

void Indexation_tarvik(benchmark::State& state) {
    if (!presente(state)) return;
    const fs::path donnees = fs::temp_directory_path() / "banc-index-wikipedia";
    fs::remove_all(donnees);
    fs::create_directories(donnees / "wikipedia");
    fs::create_symlink(archive(), donnees / "wikipedia" / NOM);
    const fs::path index = tw::chemin_index_wikipedia(donnees / "index", donnees / "wikipedia" / NOM);
    tw::SortiesIndexation sorties;
    sorties.octets_libres = [](const fs::path&) { return std::optional<std::uint64_t>(std::uint64_t{1} << 40); };
    std::uint64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(index);
        tw::EtatWikipedia etat(donnees);
        state.ResumeTiming();
        n = std::get<tw::IndexComplet>(tw::indexer_archive(etat, sorties, NOM)).articles;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["articles_par_s"] = benchmark::Counter(static_cast<double>(n) * iterations, benchmark::Counter::kIsRate);
    state.counters["Mo_html_par_s"] = benchmark::Counter(octets_html() / 1e6 * iterations, benchmark::Counter::kIsRate);
    state.counters["octets_index"] = static_cast<double>(fs::file_size(index));
    fs::remove_all(donnees);
}

void Ecriture_libzim(benchmark::State& state, bool indexation) {
    if (!presente(state)) return;
    const auto& liste = articles();
    const fs::path sortie = fs::temp_directory_path() / (indexation ? "banc-libzim-index.zim" : "banc-libzim.zim");
    for (auto _ : state) {
        zim::writer::Creator c;
        c.configIndexing(indexation, "eng").configNbWorkers(1);
        c.startZimCreation(sortie.string());
        for (const auto& a : liste)
            c.addItem(zim::writer::StringItem::create(a.chemin, "text/html", a.titre,
                                                      zim::writer::Hints{{zim::writer::FRONT_ARTICLE, 1}}, a.html));
        c.finishZimCreation();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["articles_par_s"] =
        benchmark::Counter(static_cast<double>(liste.size()) * iterations, benchmark::Counter::kIsRate);
    if (indexation) {
        const tz::ArchiveZim a = tz::ouvrir_zim(sortie);
        const auto xapian = tz::chercher_entree_zim(a, 'X', "fulltext/xapian");
        state.counters["octets_xapian"] =
            xapian ? static_cast<double>(tz::contenu_entree_zim(a, tz::lire_entree_zim(a, *xapian)).size()) : -1.0;
    }
    fs::remove(sortie);
}

BENCHMARK(Indexation_tarvik)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(Ecriture_libzim, sans_index, false)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(Ecriture_libzim, avec_index, true)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
