// The article text helpers over every page of Python's HTML documentation,
// beside `w3m -dump` over the same pages. w3m is a loose peer: it lays the
// pages out where ours only scans them, so the ratio says how much room the
// scan leaves, not that the two do the same work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "moteur/wikipedia/passages_article.h"
#include "moteur/wikipedia/texte_html.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Pages {
    std::vector<std::string> chemins;
    std::vector<std::string> html;
    std::int64_t octets = 0;
};

const Pages& pages_python() {
    static const Pages pages = [] {
        Pages p;
        const fs::path dossier = "/usr/share/doc/python3.11/html";
        if (!fs::is_directory(dossier)) return p;
        for (const auto& e : fs::recursive_directory_iterator(dossier))
            if (e.is_regular_file() && e.path().extension() == ".html") p.chemins.push_back(e.path().string());
        std::sort(p.chemins.begin(), p.chemins.end());
        for (const auto& c : p.chemins) {
            std::ifstream f(c, std::ios::binary);
            std::ostringstream s;
            s << f.rdbuf();
            p.html.push_back(s.str());
            p.octets += static_cast<std::int64_t>(p.html.back().size());
        }
        return p;
    }();
    return pages;
}

bool pages_presentes(benchmark::State& etat) {
    if (!pages_python().html.empty()) return true;
    etat.SkipWithError("python3.11-doc is not installed (scripts/installer)");
    return false;
}

void BM_texte_de_html_pages_python(benchmark::State& etat) {
    if (!pages_presentes(etat)) return;
    const Pages& p = pages_python();
    for (auto _ : etat)
        for (const auto& html : p.html) benchmark::DoNotOptimize(tarvik::wikipedia::texte_de_html(html));
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations()) * p.octets);
}
BENCHMARK(BM_texte_de_html_pages_python)->Unit(benchmark::kMillisecond);

void BM_passages_d_article_pages_python(benchmark::State& etat) {
    if (!pages_presentes(etat)) return;
    const Pages& p = pages_python();
    for (auto _ : etat)
        for (const auto& html : p.html) benchmark::DoNotOptimize(tarvik::wikipedia::passages_d_article(html, ""));
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations()) * p.octets);
}
BENCHMARK(BM_passages_d_article_pages_python)->Unit(benchmark::kMillisecond);

// One w3m process dumps every page to /dev/null; the time counted is the
// child's CPU time (user and system), beside the CPU time of ours.
void BM_w3m_dump_pages_python(benchmark::State& etat) {
    if (!pages_presentes(etat)) return;
    const Pages& p = pages_python();
    std::vector<std::string> arguments{"w3m", "-dump", "-T", "text/html"};
    arguments.insert(arguments.end(), p.chemins.begin(), p.chemins.end());
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : etat) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int erreur = posix_spawnp(&pid, "w3m", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int statut = 0;
        rusage usage{};
        if (erreur != 0 || wait4(pid, &statut, 0, &usage) != pid || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            etat.SkipWithError("w3m did not run (scripts/installer installs it)");
            return;
        }
        const auto secondes = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        etat.SetIterationTime(secondes(usage.ru_utime) + secondes(usage.ru_stime));
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations()) * p.octets);
}
BENCHMARK(BM_w3m_dump_pages_python)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
