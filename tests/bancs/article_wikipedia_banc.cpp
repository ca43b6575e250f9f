// Article display: the largest pages of Python's documentation (the
// zimwriterfs archive doc_python.zim of scripts/archives-zim-banc) read and
// cleaned by article_zim, beside kiwix-serve serving the same pages from the
// same archive on the loopback, timed by curl's time_total. kiwix-serve only
// serves the stored page (it cleans nothing), so it bounds plain serving.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "moteur/wikipedia/article_wikipedia.h"
#include "moteur/wikipedia/nettoyage_article.h"

// Three measurements share one list of page paths, which the first call to grandes_pages extracts
// from the archive. The first times article_zim on its own, the second nettoyer_article over pages
// already in memory, the third curl against a spawned server. Each starts with archive_presente,
// which builds the list before the timed loop and turns an absent archive into a skipped
// benchmark, so the code after it can rely on at least one page.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tarvik;

// The environment variable wins over the compiled-in folder, and an empty value still counts as
// set.
fs::path dossier_bancs() {
    const char* dossier = std::getenv("TARVIK_ZIM_BANC");
    return dossier ? dossier : TARVIK_ZIM_BANC_DEFAUT;
}

// The ten largest HTML pages of the archive.
const std::vector<std::string>& grandes_pages() {
    static const std::vector<std::string> pages = [] {
        std::vector<std::pair<std::size_t, std::string>> tailles;
        std::error_code ec;
        // With an error code, exists answers false instead of throwing, and the empty list is then
        // what archive_presente reports as a missing archive.
        if (!fs::exists(dossier_bancs() / "doc_python.zim", ec)) return std::vector<std::string>{};
        const zim::ArchiveZim a = zim::ouvrir_zim(dossier_bancs() / "doc_python.zim");
        for (std::uint32_t i = 0; i < a.entete().nombre_entrees; ++i) {
            const zim::EntreeZim e = zim::lire_entree_zim(a, i);
            // The kind is tested before cluster and blob are read. The MIME type is matched by
            // prefix, so a value with a charset after text/html passes too.
            if (e.espace != 'C' || e.genre != zim::GenreEntree::contenu ||
                !wikipedia::type_mime_entree(a, e).starts_with("text/html"))
                continue;
            tailles.emplace_back(zim::lire_blob_zim(a, e.cluster, e.blob).size(), e.chemin);
        }
        // An ascending sort through reverse iterators leaves the vector in descending order: sizes
        // 10, 30, 20 become 30, 20, 10, and equal sizes are ordered by path, also descending.
        std::sort(tailles.rbegin(), tailles.rend());
        std::vector<std::string> p;
        for (std::size_t i = 0; i < std::min<std::size_t>(10, tailles.size()); ++i) p.push_back(tailles[i].second);
        return p;
    }();
    return pages;
}

bool archive_presente(benchmark::State& etat) {
    if (!grandes_pages().empty()) return true;
    etat.SkipWithError("doc_python.zim missing: run scripts/archives-zim-banc");
    return false;
}

// The archive's folder holds doc_python.zim under "wikipedia", as the data folder does.
wikipedia::EtatWikipedia& etat_wikipedia() {
    static wikipedia::EtatWikipedia etat = [] {
        const fs::path donnees = dossier_bancs() / "donnees-article";
        fs::create_directories(donnees / "wikipedia");
        std::error_code ec;
        // On a second run the link already exists; the error code absorbs that failure and the old
        // link is used.
        fs::create_symlink(dossier_bancs() / "doc_python.zim", donnees / "wikipedia/doc_python.zim", ec);
        return wikipedia::EtatWikipedia(donnees);
    }();
    return etat;
}

void BM_article_zim_grandes_pages(benchmark::State& etat) {
    if (!archive_presente(etat)) return;
    auto& w = etat_wikipedia();
    std::int64_t octets = 0;
    for (auto _ : etat)
        for (const auto& chemin : grandes_pages()) {
            const auto a = wikipedia::article_zim(w, "doc_python.zim", chemin);
            octets += static_cast<std::int64_t>(a.html.size());
            benchmark::DoNotOptimize(a);
        }
    etat.counters["octets_sortis"] = benchmark::Counter(static_cast<double>(octets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_article_zim_grandes_pages)->Unit(benchmark::kMillisecond);

void BM_nettoyer_article_grandes_pages(benchmark::State& etat) {
    if (!archive_presente(etat)) return;
    const zim::ArchiveZim a = zim::ouvrir_zim(dossier_bancs() / "doc_python.zim");
    std::vector<std::string> html;
    std::int64_t total = 0;
    for (const auto& chemin : grandes_pages()) {
        // The lookup result is dereferenced untested because these paths were collected from the
        // 'C' entries of this same archive.
        const auto e = zim::lire_entree_zim(a, *zim::chercher_entree_zim(a, 'C', chemin));
        // Blobs are read ahead of the loop, so the time covers cleaning without archive access.
        html.push_back(zim::lire_blob_zim(a, e.cluster, e.blob));
        total += static_cast<std::int64_t>(html.back().size());
    }
    for (auto _ : etat)
        for (std::size_t i = 0; i < html.size(); ++i)
            benchmark::DoNotOptimize(
                wikipedia::nettoyer_article(html[i], grandes_pages()[i], "wikipedia://localhost/doc_python.zim/"));
    // The rate counts the bytes going into the cleaner, whereas octets_sortis above counts the
    // bytes coming out of article_zim.
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations()) * total);
}
BENCHMARK(BM_nettoyer_article_grandes_pages)->Unit(benchmark::kMillisecond);

// kiwix-serve on a loopback port; each iteration is one curl run fetching
// every page, and the time counted is the sum of curl's time_total.
void BM_kiwix_serve_grandes_pages(benchmark::State& etat) {
    if (!archive_presente(etat)) return;
    // The remainder lies between 0 and 799, so the port runs from 18100 to 18899: process 12345
    // gives 345, then 445, then 18445.
    const std::string port = "18" + std::to_string(100 + getpid() % 800);
    const std::string archive = (dossier_bancs() / "doc_python.zim").string();
    std::vector<std::string> args{"kiwix-serve", "--address=127.0.0.1", "--port=" + port, archive};
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay unchanged until the spawn; the null
    // pointer ends the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t serveur = -1;
    if (posix_spawnp(&serveur, "kiwix-serve", nullptr, nullptr, argv.data(), environ) != 0) {
        etat.SkipWithError("kiwix-serve missing: run scripts/installer (package kiwix-tools)");
        return;
    }
    std::string commande = "curl -s -w '%{time_total}\\n'";
    for (const auto& chemin : grandes_pages())
        commande += " -o /dev/null 'http://127.0.0.1:" + port + "/doc_python/" + chemin + "'";
    // Adds up the one number curl prints per page; -1 means that popen failed or that no number
    // was read.
    const auto mesurer = [&commande]() -> double {
        FILE* f = ::popen(commande.c_str(), "r");
        if (!f) return -1;
        double total = 0, t = 0;
        int n = 0;
        while (std::fscanf(f, "%lf", &t) == 1) total += t, ++n;
        ::pclose(f);
        return n ? total : -1;
    };
    for (int essai = 0; essai < 100 && mesurer() < 0; ++essai) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto _ : etat) {
        const double s = mesurer();
        // Leaving by break rather than return lets the code below the loop stop the server and
        // reap it.
        if (s < 0) {
            etat.SkipWithError("kiwix-serve did not answer");
            break;
        }
        etat.SetIterationTime(s);
    }
    ::kill(serveur, SIGTERM);
    ::waitpid(serveur, nullptr, 0);
}
BENCHMARK(BM_kiwix_serve_grandes_pages)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
