// The title and full-text searches against libzim's (libzim-dev), same run,
// same archive: trente_mille_index.zim (scripts/archives-zim-banc), 30,000
// articles written by libzim with its own title and full-text indexes;
// ours is indexed once by our job into the folder beside it.
//   Titres_*: one suggestion per keystroke, prefixes of 1 to 8 characters
//     of 200 titles (one seed), at most 30 results with paths and titles.
//   Texte_*: 20 queries of one or two words from the titles, 25 results
//     with our excerpts, libzim's with its snippets (its query without
//     accents, as it indexes), FTS5's with snippet() over the texts our
//     index job gives our index, stored (fts5-snippet-*.sqlite, built
//     once), on cent_vingt_mille_index.zim (the same generator, 120,000
//     articles) and doc_python_index.zim (zimwriterfs over python3.11-doc,
//     with its full-text index). Ours first checks that its answers equal
//     those read from the archive with the joined statement.
//   Memoire_texte/*: 200 of those queries in one thread or taken in turn by
//     a pool of the blocking pool's size; run each alone for its peak.
//
// Closing note, 2026-12-18, bancs preset, shared 15-core machine (load ~25),
// two runs:
//   titles  tarvik 0.47-0.48 ms a keystroke (132 entries read, worst 2-6 ms),
//           libzim 1.17-1.21 ms (worst 20 ms): ratio 0.40
//   text    tarvik 38-41 ms a query for 22.6 results with excerpts, libzim
//           25-26 ms for 11.3 results with snippets: ratio 1.5-1.7 a query,
//           0.77-0.81 a result. 71 % of ours is Zstandard: each excerpt
//           decompresses its article's whole cluster (1.8 MB here), where
//           libzim's snippets come from its index.
//
// Closing note, 2026-12-28, bancs preset, shared 15-core machine (load
// 11-19), two runs, after the partial and parallel excerpt reads:
//   text    tarvik p50 14.7-16.1 ms, p95 25-35 ms; FTS5 with snippet() p50
//           2.3-4.8 ms, p95 12-22 ms: ratio 3.4-6.4 at p50, 1.6-2.1 at p95
//           (the excerpts still decompress up to their article, where FTS5
//           reads stored text); libzim p50 34-38 ms, p95 54-70 ms: ratio
//           0.42-0.43 at p50, 0.46-0.49 at p95. With the partial reads
//           alone, one cluster after another: tarvik p50 29-36 ms.
//   titles  tarvik p50 126-181 us, libzim 520-549 us: ratio 0.23-0.35.
//   memory  peak of 200 queries: one thread 19.6 MB, the pool 126 MB with
//           an arena and two decoder contexts per thread, 27 MB with two
//           arenas and lent contexts (ratio 1.37); with the clusters of a
//           query decoded side by side, 38 and 44 MB (ratio 1.17).
//
// Closing note, 2026-12-28 evening, same machine (load 8-14), four runs
// pinned to four cores, after the index keeps each article's plain text
// (Zstandard level 6, one dictionary an index) and the matches are ranked
// before their articles are read:
//   120,000   tarvik p50 4.0-7.1 ms, p95 7.4-12.9 ms; FTS5 with snippet()
//             p50 7.5-13.4 ms, p95 15-25 ms: ratio 0.30-0.83 at p50 (0.57-
//             0.59 in the two quietest runs), 0.29-0.84 at p95; libzim p50
//             61-109 ms: ratio 0.06-0.10 (p95 0.07-0.18). Before, same day,
//             two runs: 1.5-2.4 at p50, 0.67-1.8 at p95.
//   doc_python tarvik p50 2.5-3.7 ms, p95 3.9-5.9 ms; FTS5 p50 7.9-11.4 ms,
//             p95 17-25 ms: ratio 0.29-0.34 at p50, 0.23-0.24 at p95;
//             libzim p50 58-91 ms: ratio 0.04-0.05. Before: 4.1-4.5 at p50.
//   index     120,000: 211 MB before, 334 MB now (99 MB of kept texts; FTS5
//             with its texts stored: 710 MB), built in 55 s (53 s before);
//             doc_python: 2.8 MB before, 6.3 MB now, 2.8 s (1.6 s).
#include <benchmark/benchmark.h>

#include <zim/archive.h>
#include <zim/search.h>
#include <zim/suggestion.h>


#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <future>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/commun/texte.h"
#include "moteur/wikipedia/index_wikipedia.h"
#include "moteur/wikipedia/recherche_texte.h"
#include "moteur/wikipedia/texte_html.h"
#include "moteur/wikipedia/recherche_titres.h"
#include "moteur/zim/zim.h"

namespace {

namespace fs = std::filesystem;
namespace tz = tarvik::zim;
namespace tw = tarvik::wikipedia;

const std::string NOM = "trente_mille_index.zim";
constexpr unsigned GRAINE = 65;

fs::path dossier() {
    const char* d = std::getenv("TARVIK_ZIM_BANC");
    return fs::path(d ? d : TARVIK_ZIM_BANC_DEFAUT);
}
fs::path archive() { return dossier() / NOM; }
// Our data folder: the archive installed, its index built once.
fs::path donnees() { return dossier() / "donnees-recherche"; }

// Installs `nom` into our data folder and builds its index once.
bool preparer(benchmark::State& state, const std::string& nom = NOM) {
    const fs::path source = dossier() / nom;
    if (!fs::exists(source)) {
        state.SkipWithError(("missing " + source.string() + ": run scripts/archives-zim-banc").c_str());
        return false;
    }
    const fs::path installee = donnees() / "wikipedia" / nom;
    if (!fs::exists(installee)) {
        fs::create_directories(installee.parent_path());
        fs::create_hard_link(source, installee);
    }
    tw::EtatWikipedia etat(donnees());
    const auto a = tw::ouvrir_archive_wikipedia(etat, nom);
    const fs::path index = tw::chemin_index_wikipedia(donnees() / "index", a->chemin());
    if (!std::holds_alternative<tw::IndexComplet>(tw::ouvrir_index_wikipedia(index, *a))) {
        tw::SortiesIndexation sorties;
        sorties.octets_libres = [](const fs::path&) { return std::optional<std::uint64_t>(std::uint64_t{1} << 40); };
        tw::indexer_archive(etat, sorties, nom);
    }
    return true;
}

std::vector<std::string> titres_tires(std::size_t n, const std::string& nom = NOM) {
    const tz::ArchiveZim a = tz::ouvrir_zim(dossier() / nom);
    std::mt19937 hasard(GRAINE);
    std::uniform_int_distribution<std::uint32_t> tirage(0, a.liste_titres().positions() - 1);
    std::vector<std::string> t;
    while (t.size() < n) t.push_back(tz::lire_entree_zim(a, tz::entree_par_titre(a, tirage(hasard))).titre);
    return t;
}

// Each keystroke of the first 8 characters of 200 titles.
const std::vector<std::string>& prefixes() {
    static const std::vector<std::string> p = [] {
        std::vector<std::string> v;
        for (const auto& t : titres_tires(200)) {
            const auto c = tw::caracteres_utf8(t);
            std::string q;
            for (std::size_t i = 0; i < std::min<std::size_t>(c.size(), 8); ++i) v.push_back(q += c[i]);
        }
        return v;
    }();
    return p;
}

// One or two words of titles of `nom`, as a user would type them.
const std::vector<std::string>& requetes(const std::string& nom = NOM) {
    static std::map<std::string, std::vector<std::string>> r;
    auto& v = r[nom];
    if (v.empty())
        for (const auto& t : titres_tires(20, nom)) {
            const auto mots = tw::mots_requete(t);
            v.push_back(v.size() % 2 || mots.size() < 2 ? mots.front() : mots[0] + " " + mots[1]);
        }
    return v;
}

template <class F>
void mesurer(benchmark::State& state, const std::vector<std::string>& qs, F&& une) {
    std::vector<double> durees;
    double somme = 0;
    std::size_t resultats = 0;
    for (auto _ : state)
        for (const auto& q : qs) {
            const auto debut = std::chrono::steady_clock::now();
            resultats += une(q);
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - debut).count();
            somme += us;
            durees.push_back(us);
        }
    std::sort(durees.begin(), durees.end());
    const auto centile = [&](double c) { return durees[static_cast<std::size_t>(c * double(durees.size() - 1))]; };
    const auto n = static_cast<double>(state.iterations() * qs.size());
    state.counters["requete_us"] = somme / n;
    state.counters["p50_us"] = centile(0.50);
    state.counters["p95_us"] = centile(0.95);
    state.counters["pire_us"] = durees.back();
    state.counters["resultats"] = static_cast<double>(resultats) / n;
}

// The raw side of the full-text search: FTS5 over the very texts our index
// job gives our index, stored this time so that snippet() cuts the
// excerpts from them, the same two expressions, the same ranking.
fs::path base_fts5(const std::string& nom) {
    return donnees() / ("fts5-snippet-" + fs::path(nom).stem().string() + ".sqlite");
}

void preparer_fts5(const std::string& nom) {
    if (fs::exists(base_fts5(nom))) return;
    const fs::path provisoire = fs::path(base_fts5(nom)).concat(".provisoire");
    fs::remove(provisoire);
    auto db = tarvik::base::Connexion::ouvrir(provisoire, tarvik::base::Connexion::Acces::lecture_ecriture_creation);
    db.executer(
        "CREATE TABLE articles (id INTEGER PRIMARY KEY, chemin TEXT NOT NULL, titre TEXT NOT NULL);"
        "CREATE VIRTUAL TABLE textes USING fts5(titre, texte, tokenize = 'unicode61 remove_diacritics 2');"
        "BEGIN;");
    const tz::ArchiveZim a = tz::ouvrir_zim(dossier() / nom);
    const auto liste = tw::articles_a_indexer(a);
    auto article = db.preparer("INSERT INTO articles (id, chemin, titre) VALUES (?1, ?2, ?3)");
    auto texte = db.preparer("INSERT INTO textes (rowid, titre, texte) VALUES (?1, ?2, ?3)");
    for (std::size_t i = 0; i < liste.size();) {
        std::size_t j = i;
        while (j < liste.size() && liste[j].cluster == liste[i].cluster) ++j;
        const auto [cluster, numero] = tz::lire_cluster_zim(a, liste[i].cluster);
        for (; i < j; ++i) {
            const auto& x = liste[i];
            const std::string t = tw::texte_de_html(
                tarvik::utf8_avec_remplacement(tw::lire_blob_article(cluster, numero, a, x.blob)));
            article.lier(1, static_cast<std::int64_t>(x.index)).lier(2, x.chemin).lier(3, x.titre);
            article.pas();
            article.reinitialiser();
            texte.lier(1, static_cast<std::int64_t>(x.index))
                .lier(2, tarvik::replier_ligatures(x.titre))
                .lier(3, tarvik::replier_ligatures(tw::texte_sans_annexes(t)));
            texte.pas();
            texte.reinitialiser();
        }
    }
    db.executer("COMMIT; INSERT INTO textes (textes) VALUES ('optimize');");
    { tarvik::base::Connexion fermee = std::move(db); }
    fs::rename(provisoire, base_fts5(nom));
}

void Titres_tarvik(benchmark::State& state) {
    if (!preparer(state)) return;
    const tz::ArchiveZim a = tz::ouvrir_zim(archive());
    std::uint64_t lectures = 0;
    mesurer(state, prefixes(), [&](const std::string& q) {
        tw::MesureTitres m;
        const auto r = tw::chercher_titres_zim(a, q, &m);
        lectures += m.lectures;
        return r.size();
    });
    state.counters["lectures"] =
        static_cast<double>(lectures) / static_cast<double>(state.iterations() * prefixes().size());
}

void Titres_libzim(benchmark::State& state) {
    if (!preparer(state)) return;
    const zim::Archive a(archive().string());
    zim::SuggestionSearcher chercheur(a);
    mesurer(state, prefixes(), [&](const std::string& q) {
        std::size_t n = 0;
        const auto r = chercheur.suggest(q).getResults(0, 30);
        for (auto i = r.begin(); i != r.end(); ++i) n += !i->getTitle().empty() && !i->getPath().empty();
        return n;
    });
}

// The results as the search gave them before its index kept the texts:
// the statement joined, every excerpt from the article in the archive.
std::vector<tw::ResultatTexte> depuis_l_archive(tw::EtatWikipedia& etat, const std::string& nom, const std::string& q) {
    const auto a = tw::ouvrir_archive_wikipedia(etat, nom);
    auto db = tarvik::base::Connexion::ouvrir(tw::chemin_index_wikipedia(donnees() / "index", a->chemin()),
                                              tarvik::base::Connexion::Acces::lecture_seule);
    std::vector<tw::LigneTexte> lignes;
    for (const auto forme : {tw::FormeExpression::toutes, tw::FormeExpression::une}) {
        auto r = db.preparer(
            "SELECT a.id, a.chemin, a.titre FROM textes JOIN articles a ON a.id = textes.rowid\n"
            "WHERE textes MATCH ?1 ORDER BY bm25(textes, 8.0, 1.0) LIMIT ?2");
        r.lier(1, tw::expression_match(tw::mots_requete(q), forme)).lier(2, std::int64_t{25});
        while (r.pas()) lignes.push_back({static_cast<std::uint32_t>(r.entier(0)), r.texte(1), r.texte(2)});
        if (!lignes.empty()) break;
    }
    return tw::resultats_texte(*a, q, lignes);
}

void Texte_tarvik(benchmark::State& state, const std::string& nom) {
    if (!preparer(state, nom)) return;
    tw::EtatWikipedia etat(donnees());
    // Same articles, same order, same excerpts, or no figure.
    for (const auto& q : requetes(nom))
        if (tw::chercher_texte_zim(etat, nom, q) != depuis_l_archive(etat, nom, q)) {
            state.SkipWithError(("results differ from the archive's for " + q).c_str());
            return;
        }
    mesurer(state, requetes(nom), [&](const std::string& q) { return tw::chercher_texte_zim(etat, nom, q).size(); });
}

void Texte_fts5_snippet(benchmark::State& state, const std::string& nom) {
    if (!preparer(state, nom)) return;
    preparer_fts5(nom);
    auto db = tarvik::base::Connexion::ouvrir(base_fts5(nom), tarvik::base::Connexion::Acces::lecture_seule);
    mesurer(state, requetes(nom), [&](const std::string& q) {
        const auto mots = tw::mots_requete(q);
        if (mots.empty()) return std::size_t{0};
        std::size_t n = 0;
        for (const auto forme : {tw::FormeExpression::toutes, tw::FormeExpression::une}) {
            auto r = db.preparer(
                "SELECT a.id, a.chemin, a.titre, snippet(textes, 1, '', '', '…', 40) FROM textes "
                "JOIN articles a ON a.id = textes.rowid WHERE textes MATCH ?1 ORDER BY bm25(textes, 8.0, 1.0) "
                "LIMIT 25");
            r.lier(1, tw::expression_match(mots, forme));
            while (r.pas()) n += !r.texte(3).empty() || !r.texte(1).empty();
            if (n > 0) break;
        }
        return n;
    });
}

void Texte_libzim(benchmark::State& state, const std::string& nom) {
    if (!preparer(state, nom)) return;
    const zim::Archive a((dossier() / nom).string());
    zim::Searcher chercheur(a);
    mesurer(state, requetes(nom), [&](const std::string& q) {
        std::size_t n = 0;
        // libzim takes the accents off what it indexes, never off the query.
        const auto r = chercheur.search(zim::Query(tw::motif_sans_accents(q))).getResults(0, 25);
        for (auto i = r.begin(); i != r.end(); ++i) n += !i.getSnippet().empty() || !i.getPath().empty();
        return n;
    });
}

// The process's peak resident memory (VmHWM), in MB.
double pic_resident_mo() {
    std::ifstream statut("/proc/self/status");
    for (std::string ligne; std::getline(statut, ligne);)
        if (ligne.starts_with("VmHWM:")) return std::stod(ligne.substr(6)) / 1024.0;
    return 0;
}

// 200 full-text queries, one after another, in this thread or each on
// whichever thread of a pool as large as the command path's blocking pool
// takes it. Run each alone (--benchmark_filter): the peak is the process's.
void Memoire_texte(benchmark::State& state, bool pool) {
    if (!preparer(state)) return;
    tw::EtatWikipedia etat(donnees());
    asio::thread_pool fils(pool ? std::max(4u, std::thread::hardware_concurrency()) : 1);
    std::size_t resultats = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < 200; ++i) {
            const std::string& q = requetes()[i % requetes().size()];
            if (!pool) {
                resultats += tw::chercher_texte_zim(etat, NOM, q).size();
                continue;
            }
            std::promise<std::size_t> promesse;
            asio::post(fils, [&] { promesse.set_value(tw::chercher_texte_zim(etat, NOM, q).size()); });
            resultats += promesse.get_future().get();
        }
    state.counters["pic_Mo"] = pic_resident_mo();
    state.counters["resultats"] = static_cast<double>(resultats);
}

}  // namespace

BENCHMARK_CAPTURE(Memoire_texte, un_fil, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Memoire_texte, pool, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Titres_tarvik)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Titres_libzim)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Texte_tarvik, cent_vingt_mille, std::string("cent_vingt_mille_index.zim"))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Texte_fts5_snippet, cent_vingt_mille, std::string("cent_vingt_mille_index.zim"))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Texte_libzim, cent_vingt_mille, std::string("cent_vingt_mille_index.zim"))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Texte_tarvik, doc_python, std::string("doc_python_index.zim"))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Texte_fts5_snippet, doc_python, std::string("doc_python_index.zim"))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Texte_libzim, doc_python, std::string("doc_python_index.zim"))
    ->Unit(benchmark::kMillisecond)->Iterations(3);
