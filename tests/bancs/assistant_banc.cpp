// One question the whole way on the fake llama-server over a library of
// 50,000 passages whose 1,024-component vectors the fake made, then the
// retrieval's two halves beside their peers on the same file in the same
// run: the vector search beside numpy's product and argpartition over the
// same stored vectors, the full-text statement beside the sqlcipher shell
// running it byte for byte (`.parameter set`, `.timer on`).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "moteur/assistant/client_llama.h"
#include "moteur/assistant/production_reponse.h"
#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/lecture.h"
#include "moteur/bibliotheque/recherche.h"
#include "tests/kit/ports.h"
#include "tests/bancs/passages_banc.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik;
using namespace tarvik::assistant;

// A fixture built on first use fills a temporary index with passages and their vectors, then
// assembles a MoteurAssistant around that index, the vectors loaded from it and three fake
// servers. The benchmarks share this fixture and obtain it before their timed loops, so its long
// set-up is not counted. The numpy and sqlcipher peers are child processes reading the database
// file the fixture wrote; each is run once and its median is replayed as a manual time. Both sides
// take their result limits from reglages_palier(Palier::complet), so changing that tier moves them
// together.
constexpr std::size_t nombre = 50000, dimension = 1024;
constexpr const char* question = "Comment rendre l'eau potable sans filtre ?";
// This text goes to the sqlcipher shell. candidats_plein_texte is not handed it, so a change to
// the engine's statement has to be carried over here by hand.
constexpr const char* plein_texte =
    "SELECT rowid FROM passages_fts WHERE passages_fts MATCH ?1 ORDER BY bm25(passages_fts) LIMIT ?2";

// Little-endian float32, as the index stores vectors (this machine's order).
std::span<const std::uint8_t> octets(const std::vector<float>& v) {
    // The span is a view without a copy: v must outlive it and keep its size. A vector of 1,024
    // floats gives 4,096 bytes.
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(float)};
}

// The process id in the folder name keeps two benchmark processes running at once from sharing
// files.
struct Banc {
    fs::path donnees = fs::temp_directory_path() / ("banc-assistant-" + std::to_string(::getpid()));
    // Optional because the engine can be assembled only at the end of the constructor, and because
    // the destructor has to end it before the folder goes.
    std::optional<MoteurAssistant> moteur;
    std::vector<float> vecteur_question;

    Banc() {
        fs::create_directories(donnees / "index/journaux");
        std::ofstream(donnees / "modele.gguf") << "GGUF";
        // The scenario file is written before the first launch, since the servers learn its path
        // from the environment they inherit.
        std::ofstream(donnees / "scenario.json") << R"({"vecteurs":{"dimension":1024},"discussion":{"nombre":200}})";
        ::setenv("FAKE_LLAMA_SCENARIO", (donnees / "scenario.json").c_str(), 1);
        ::setenv("PELMUN_LLAMA_SERVER", TARVIK_FAUX_LLAMA, 1);
        // Each server gets a free port and a log of its own; the mode tells what it is launched to
        // do.
        const auto lancer = [&](ModeServeur mode, const char* journal) {
            return lancer_llama_server(donnees / "modele.gguf", test::port_libre(), mode,
                                       options_palier(Palier::complet), donnees / "index/journaux" / journal);
        };
        // The embedding server comes first because filling the index needs it; the other two start
        // once the index is complete.
        ServeurLlama vecteurs = lancer(ModeServeur::Vecteurs, "v.log");

        // The library benchmark's texts; the fake embeds them, 500 to a
        // request, as an import would.
        {
            // The enclosing block ends the statements and this connection before the same database
            // is opened again for the engine.
            auto index = bibliotheque::ouvrir_index_passages(donnees / "index/pelmun.sqlite");
            // One transaction spans the 100,000 inserts of the loop; without it SQLite would
            // commit every insert by itself, which is far slower. The document row goes in first
            // because the passages name it.
            index.executer(
                "BEGIN; INSERT INTO documents (id, titre, annee, langue, redistribuable) "
                "VALUES ('banc', 'Guide de banc', 2024, 'fr', 'oui');");
            auto passage = index.preparer(
                "INSERT INTO passages (id, document_id, texte, vecteur) VALUES (?1, 'banc', ?2, ?3)");
            auto fts = index.preparer("INSERT INTO passages_fts (rowid, texte) VALUES (?1, ?2)");
            std::uint64_t n = 0;
            // The step and the inner count must both stay 500 and divide nombre: 50,000 passages
            // make 100 full requests. With another total the last batch would run past it.
            for (std::size_t debut = 0; debut < nombre; debut += 500) {
                std::vector<std::string> textes;
                for (std::size_t i = 0; i < 500; ++i) {
                    textes.push_back(test::texte_de_banc(n));
                }
                const auto v = vecteurs_textes(vecteurs, textes);
                for (std::size_t i = 0; i < textes.size(); ++i) {
                    // Ids start at 1 and run on across batches: the second batch, debut 500,
                    // covers 501 to 1,000. The same id serves as rowid in passages_fts, which ties
                    // a full-text hit to its passage.
                    const auto id = static_cast<std::int64_t>(debut + i + 1);
                    // SQLite requires a statement that has been stepped to be reset before it is
                    // bound again.
                    passage.reinitialiser();
                    passage.lier(1, id).lier(2, textes[i]).lier(3, octets(v[i])).pas();
                    fts.reinitialiser();
                    fts.lier(1, id).lier(2, textes[i]).pas();
                }
            }
            index.executer("COMMIT;");
        }
        // The question is embedded by the server that embedded the passages, so the vectors are
        // comparable, and it is done here because that server is moved into the engine just below.
        vecteur_question = vecteurs_textes(vecteurs, {question}).front();

        auto index = bibliotheque::ouvrir_index_bibliotheque(donnees);
        // Vectors are read while index is still a local, before the move; the vector search then
        // works in memory, without file access.
        auto stockes = bibliotheque::lire_vecteurs(index);
        moteur.emplace(MoteurAssistant{std::move(index), std::move(stockes), std::move(vecteurs),
                                       lancer(ModeServeur::Reclassement, "r.log"),
                                       lancer(ModeServeur::Discussion, "d.log"), std::nullopt, {}, "modele",
                                       Palier::complet});
    }
    // Resetting the engine first lets go of the index and the servers while their files still
    // exist. Setting TARVIK_BANC_GARDER to any value, even an empty one, keeps the folder for
    // inspection. The error code keeps remove_all from throwing out of a destructor.
    ~Banc() {
        moteur.reset();
        std::error_code ec;
        if (!std::getenv("TARVIK_BANC_GARDER")) fs::remove_all(donnees, ec);
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

void BM_question_sur_le_faux_50000x1024(benchmark::State& etat) {
    auto& b = banc();
    for (auto _ : etat) {
        // The callback discards the messages, so the time covers producing the answer and no
        // display.
        const auto r = produire_reponse(*b.moteur, question, nullptr, reglages_palier(Palier::complet),
                                        foyer::Territoire::france, std::nullopt, [](const MessageAuFil&) {});
        benchmark::DoNotOptimize(r.texte.data());
    }
}
BENCHMARK(BM_question_sur_le_faux_50000x1024)->Unit(benchmark::kMillisecond);

void BM_plus_proches_vecteurs_50000x1024(benchmark::State& etat) {
    auto& b = banc();
    for (auto _ : etat)
        benchmark::DoNotOptimize(bibliotheque::plus_proches_vecteurs(b.moteur->vecteurs, b.vecteur_question,
                                                       reglages_palier(Palier::complet).candidats_vecteurs));
}
BENCHMARK(BM_plus_proches_vecteurs_50000x1024)->Unit(benchmark::kMillisecond);

// numpy reads the same blobs from the same file and times its own queries
// (the matrix built once, outside the timing): the median of 30.
void BM_numpy_memes_vecteurs_50000x1024(benchmark::State& etat) {
    auto& b = banc();
    // Google Benchmark may call this function more than once; the static keeps the script from
    // running again.
    static const double secondes = [&b] {
        const fs::path q = b.donnees / "question.f32", script = b.donnees / "vecteurs_numpy.py";
        {
            const auto o = octets(b.vecteur_question);
            std::ofstream(q, std::ios::binary).write(reinterpret_cast<const char*>(o.data()), o.size());
        }
        // Rows are read in id order. argpartition brings the k best scores to the front unsorted,
        // and argsort then ranks just those k. Of the 30 sorted durations, index 15 is printed,
        // the upper of the two middle ones.
        std::ofstream(script) << "import sqlite3, sys, time\nimport numpy as np\n"
                                 "c = sqlite3.connect(sys.argv[1])\n"
                                 "rangs = c.execute('SELECT vecteur FROM passages ORDER BY id').fetchall()\n"
                                 "m = np.vstack([np.frombuffer(r[0], dtype='<f4') for r in rangs])\n"
                                 "q = np.fromfile(sys.argv[2], dtype='<f4')\n"
                                 "k = int(sys.argv[3])\n"
                                 "durees = []\n"
                                 "for _ in range(30):\n"
                                 "    t = time.perf_counter()\n"
                                 "    s = m @ q\n"
                                 "    top = np.argpartition(-s, k)[:k]\n"
                                 "    top = top[np.argsort(-s[top], kind='stable')]\n"
                                 "    durees.append(time.perf_counter() - t)\n"
                                 "durees.sort()\n"
                                 "print(durees[len(durees) // 2])\n";
        // A single BLAS thread is imposed on numpy. The arguments follow the order the script
        // reads them in: database, question vector, number of results.
        const std::string commande = "OPENBLAS_NUM_THREADS=1 " TARVIK_PYTHON " " + script.string() + " " +
                                     (b.donnees / "index/pelmun.sqlite").string() + " " + q.string() + " " +
                                     std::to_string(reglages_palier(Palier::complet).candidats_vecteurs);
        std::FILE* flux = ::popen(commande.c_str(), "r");
        double s = -1;
        if (flux && std::fscanf(flux, "%lf", &s) != 1) s = -1;
        if (flux) ::pclose(flux);
        return s;
    }();
    if (secondes < 0) {
        etat.SkipWithError("python3-numpy did not run (scripts/installer installs it)");
        return;
    }
    for (auto _ : etat) etat.SetIterationTime(secondes);
}
BENCHMARK(BM_numpy_memes_vecteurs_50000x1024)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_plein_texte_50000(benchmark::State& etat) {
    auto& b = banc();
    for (auto _ : etat)
        benchmark::DoNotOptimize(
            candidats_plein_texte(b.moteur->index, question, reglages_palier(Palier::complet).candidats_texte));
}
BENCHMARK(BM_plein_texte_50000)->Unit(benchmark::kMillisecond);

// The shell runs the statement 100 times with the same bound values; each
// "Run Time: real" it prints is one run, and the median is reported.
void BM_sqlcipher_meme_requete_50000(benchmark::State& etat) {
    auto& b = banc();
    static const double secondes = [&b] {
        const fs::path script = b.donnees / "requetes.sql";
        {
            // The block closes the stream, so the whole script is on disk before the shell reads
            // it.
            std::ofstream f(script);
            // A double-quoted dot-command argument takes backslash escapes;
            // its content is the SQL literal bound to ?1.
            const std::string brute = *bibliotheque::expression_fts(question);
            std::string expression;
            for (char c : brute) {
                // A quoted term such as "eau" is written \"eau\", so its quotes do not end the
                // argument early.
                if (c == '"' || c == '\\') expression += '\\';
                expression += c;
            }
            // The outer double quotes belong to the shell's command and the inner single quotes to
            // the SQL literal. The timer is switched on last, so the times printed are those of
            // the queries that follow.
            f << ".parameter set ?1 \"'" << expression << "'\"\n"
              << ".parameter set ?2 " << reglages_palier(Palier::complet).candidats_texte << "\n.timer on\n";
            for (int i = 0; i < 100; ++i) f << plein_texte << ";\n";
        }
        const std::string commande = "/usr/bin/sqlcipher -batch " + (b.donnees / "index/pelmun.sqlite").string() +
                                     " < " + script.string() + " 2>&1";
        std::FILE* flux = ::popen(commande.c_str(), "r");
        std::vector<double> durees;
        char ligne[512];
        while (flux && std::fgets(ligne, sizeof ligne, flux)) {
            double reel = 0;
            // Result rows and error messages do not match this pattern and are passed over. A line
            // starting "Run Time: real 0.012" adds 0.012.
            if (std::sscanf(ligne, "Run Time: real %lf", &reel) == 1) durees.push_back(reel);
        }
        if (flux) ::pclose(flux);
        // Any count but 100 means the script did not run as written, and the measure is dropped.
        // It also guarantees that index 50, the upper middle value, exists.
        if (durees.size() != 100) return -1.0;
        std::sort(durees.begin(), durees.end());
        return durees[50];
    }();
    if (secondes < 0) {
        etat.SkipWithError("the sqlcipher shell did not answer 100 timed runs (scripts/installer installs it)");
        return;
    }
    for (auto _ : etat) etat.SetIterationTime(secondes);
}
BENCHMARK(BM_sqlcipher_meme_requete_50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
