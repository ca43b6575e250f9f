// The two halves of the library retrieval beside their peers, in one run:
// the vector half (a dot product with each of 200,000 stored vectors of
// 1,024 components, then the top 40) beside numpy's matrix-vector product
// and argpartition over the same values, and the full-text half (the bm25
// MATCH over 50,000 passages, then the passage reads) beside the sqlite3
// shell running the same MATCH on the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/recherche.h"
#include "tests/bancs/passages_banc.h"
#include "tests/kit/vecteurs_aleatoires.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tarvik::bibliotheque;

constexpr std::size_t nombre = 200000, dimension = 1024;

const std::vector<VecteurStocke>& vecteurs() {
    static const auto v = tarvik::test::vecteurs_aleatoires(nombre, dimension, 0);
    return v;
}

void BM_plus_proches_vecteurs_200000x1024(benchmark::State& etat) {
    const auto& v = vecteurs();
    const auto q = tarvik::test::question_aleatoire(nombre, dimension);
    for (auto _ : etat) benchmark::DoNotOptimize(plus_proches_vecteurs(v, q, 40));
}
BENCHMARK(BM_plus_proches_vecteurs_200000x1024)->Unit(benchmark::kMillisecond);

// numpy times its own queries (the matrix is built once, outside the
// timing) and prints the median seconds of one.
const std::string script_numpy = std::string(tarvik::test::numpy_vecteurs) + R"(
import time
durees = []
for _ in range(30):
    t = time.perf_counter()
    top_k(m, q)
    durees.append(time.perf_counter() - t)
durees.sort()
print(durees[len(durees) // 2])
)";

void BM_numpy_produit_et_argpartition_200000x1024(benchmark::State& etat) {
    static const double secondes = [] {
        const fs::path script = fs::temp_directory_path() / "tarvik-banc-numpy.py";
        std::ofstream(script) << script_numpy;
        std::FILE* flux = ::popen(("OPENBLAS_NUM_THREADS=1 " TARVIK_PYTHON " " + script.string()).c_str(), "r");
        double s = -1;
        if (flux && std::fscanf(flux, "%lf", &s) != 1) s = -1;
        if (flux) ::pclose(flux);
        fs::remove(script);
        return s;
    }();
    if (secondes < 0) {
        etat.SkipWithError("python3-numpy did not run (scripts/installer installs it)");
        return;
    }
    for (auto _ : etat) etat.SetIterationTime(secondes);
}
BENCHMARK(BM_numpy_produit_et_argpartition_200000x1024)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 50,000 passages written once into a plain index.
const fs::path& index_banc() {
    static const fs::path chemin = [] {
        const fs::path c = fs::temp_directory_path() / "tarvik-banc-bibliotheque" / "pelmun.sqlite";
        fs::remove_all(c.parent_path());
        auto connexion = ouvrir_index_passages(c);
        connexion.executer("BEGIN; INSERT INTO documents (id, titre) VALUES ('banc', 'Banc');");
        auto passage = connexion.preparer("INSERT INTO passages (id, document_id, texte) VALUES (?1, 'banc', ?2)");
        auto fts = connexion.preparer("INSERT INTO passages_fts (rowid, texte) VALUES (?1, ?2)");
        std::uint64_t n = 0;
        for (std::int64_t id = 1; id <= 50000; ++id) {
            const std::string texte = tarvik::test::texte_de_banc(n);
            passage.reinitialiser();
            passage.lier(1, id).lier(2, texte).pas();
            fts.reinitialiser();
            fts.lier(1, id).lier(2, texte).pas();
        }
        connexion.executer("COMMIT;");
        return c;
    }();
    return chemin;
}

constexpr const char* question_fts = "Comment rendre l'eau potable sans filtre ?";

void BM_rechercher_passages_plein_texte_50000(benchmark::State& etat) {
    auto connexion = ouvrir_index_passages(index_banc());
    for (auto _ : etat) benchmark::DoNotOptimize(rechercher_passages(connexion, {}, question_fts, {}, 40));
}
BENCHMARK(BM_rechercher_passages_plein_texte_50000)->Unit(benchmark::kMillisecond);

// The shell runs the same MATCH 100 times; the time of one is the child's
// CPU time over 100 (its start-up included).
void BM_sqlite3_meme_match_50000(benchmark::State& etat) {
    const fs::path script = index_banc().parent_path() / "requetes.sql";
    {
        std::ofstream f(script);
        const std::string expression = *expression_fts(question_fts);
        for (int i = 0; i < 100; ++i)
            f << "SELECT rowid FROM passages_fts WHERE passages_fts MATCH '" << expression
              << "' ORDER BY bm25(passages_fts) LIMIT 40;\n";
    }
    std::vector<std::string> arguments{"sqlite3", index_banc().string(), ".read " + script.string()};
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : etat) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int erreur = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int statut = 0;
        rusage usage{};
        if (erreur != 0 || wait4(pid, &statut, 0, &usage) != pid || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            etat.SkipWithError("the sqlite3 shell did not run (scripts/installer installs it)");
            return;
        }
        const auto secondes = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        etat.SetIterationTime((secondes(usage.ru_utime) + secondes(usage.ru_stime)) / 100);
    }
}
BENCHMARK(BM_sqlite3_meme_match_50000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
