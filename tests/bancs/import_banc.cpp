// The personal import of 50 PDFs of 8 pages (made by ghostscript's ps2pdf)
// beside the work it cannot do without, same run, same files: pdftotext on
// each file, then one embeddings server started once and asked for the
// vectors of the same passages in the same batches of 32. The import runs
// as the command does, one document after another with the shared server.
// Runs the llama-server of scripts/llama-server and the real embeddings
// model of scripts/modeles-assistant from the cache, or TARVIK_LLAMA_REEL
// (the program) and TARVIK_LLAMA_VECTEURS (a model); skipped without them.
// The counter "passages" says how many were embedded.
//
// Closing note, 2026-12-28, bancs preset, shared 15-core machine (load
// ~12), the random-weight model of scripts/modeles-llama-essai, 400 pages:
//   import 38.1 s, pdftotext and the server's own time 40.6 s: ratio 0.94
//   (the two are within this machine's noise of each other).
// 2026-12-29, same machine (load 36 falling to 11 during the second run),
// the real multilingual MiniLM, about 2,000 passages: import 716 s,
// pdftotext and the server's own time 491 s: ratio 1.46, the load falling
// between the two; the import also has each passage's tokens counted once
// (not timed apart).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "moteur/assistant/client_llama.h"
#include "moteur/bibliotheque/extraction.h"
#include "moteur/bibliotheque/import_personnel.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/fichiers.h"
#include "tests/kit/ports.h"

namespace {

namespace fs = std::filesystem;
namespace tb = tarvik::bibliotheque;

constexpr int DOCUMENTS = 50;
constexpr int PAGES = 8;

struct Banc {
    fs::path dossier = fs::temp_directory_path() / ("banc-import-" + std::to_string(::getpid()));
    fs::path modele;
    std::vector<std::vector<std::uint8_t>> pdf;
    tarvik::Cle32 cle;
    bool pret = false;

    Banc() {
        const fs::path cache = [] {
            if (const char* c = std::getenv("TARVIK_CACHE")) return fs::path(c);
            if (const char* x = std::getenv("XDG_CACHE_HOME")) return fs::path(x) / "tarvik";
            const char* home = std::getenv("HOME");
            return fs::path(home ? home : "/nonexistent") / ".cache/tarvik";
        }();
        const char* p = std::getenv("TARVIK_LLAMA_REEL");
        const char* v = std::getenv("TARVIK_LLAMA_VECTEURS");
        const fs::path programme = p ? fs::path(p) : cache / "llama-server-v0.5.0/bin/llama-server";
        const fs::path vecteurs = v ? fs::path(v) : cache / "modeles-assistant-1/vecteurs.gguf";
        if (!fs::exists(programme) || !fs::exists(vecteurs)) return;
        ::setenv("PELMUN_LLAMA_SERVER", programme.c_str(), 1);
        fs::create_directories(dossier / "modeles");
        modele = dossier / "modeles/bge-m3-Q8_0.gguf";
        // Linked, not copied: the real model is a quarter of a gigabyte.
        fs::create_symlink(fs::absolute(vecteurs), modele);
        // Pages of numbered sentences, so that every document cuts into passages.
        for (int d = 0; d < DOCUMENTS; ++d) {
            std::ofstream ps(dossier / "document.ps");
            ps << "%!PS\n/Courier findfont 9 scalefont setfont\n";
            for (int p = 0; p < PAGES; ++p) {
                for (int l = 0; l < 60; ++l)
                    ps << "40 " << 760 - 12 * l << " moveto (Document " << d << " page " << p << " ligne " << l
                       << " : reserve d'eau, piles, radio et trousse de secours.) show\n";
                ps << "showpage\n";
            }
            ps.close();
            const std::string commande = "ps2pdf " + (dossier / "document.ps").string() + " " +
                                         (dossier / "document.pdf").string();
            if (std::system(commande.c_str()) != 0) return;
            pdf.push_back(tarvik::lire_fichier(dossier / "document.pdf"));
        }
        cle.data()[0] = 7;
        pret = true;
    }
    ~Banc() {
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

std::string fiche(int d) {
    return R"({"titre":"Guide )" + std::to_string(d) +
           R"(","domaine":"survie","langue":"fr","nom_fichier":"guide.pdf"})";
}

void Import_tarvik(benchmark::State& state) {
    Banc& b = banc();
    if (!b.pret) return state.SkipWithError("no llama-server or embeddings model (scripts/modeles-assistant)");
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path donnees = b.dossier / "donnees";
        fs::remove_all(donnees);
        fs::create_directories(donnees / "modeles");
        fs::create_symlink(fs::read_symlink(b.modele), donnees / "modeles/bge-m3-Q8_0.gguf");
        tarvik::chiffrement::enregistrer_dossier_protege(donnees, &b.cle);
        std::mutex verrou;
        tb::ServeurImport partage;
        tb::OptionsImport options;
        options.port = tarvik::test::port_libre();
        options.serveur_partage = &partage;
        state.ResumeTiming();
        for (int d = 0; d < DOCUMENTS; ++d) tb::importer_document_personnel(donnees, verrou, fiche(d), b.pdf[d], {}, options);
    }
}

// pdftotext on each file, then the vectors of the same inputs from one server.
void Import_pdftotext_et_serveur(benchmark::State& state) {
    Banc& b = banc();
    if (!b.pret) return state.SkipWithError("no llama-server or embeddings model (scripts/modeles-assistant)");
    std::size_t passages = 0;
    for (auto _ : state) {
        std::vector<std::vector<std::string>> entrees;
        for (int d = 0; d < DOCUMENTS; ++d) {
            std::vector<std::string> e;
            for (const auto& p : tb::passages_du_pdf("x", b.pdf[d]))
                e.push_back("Guide " + std::to_string(d) + " \u2014 " + p.texte.substr(0, 1900));
            passages += e.size();
            entrees.push_back(std::move(e));
        }
        const auto serveur = tarvik::assistant::lancer_llama_server(
            b.modele, tarvik::test::port_libre(), tarvik::assistant::ModeServeur::Vecteurs, tb::options_serveur_import(),
            b.dossier / "reference.log");
        for (const auto& e : entrees)
            for (std::size_t i = 0; i < e.size(); i += 32)
                tarvik::assistant::vecteurs_textes(
                    serveur, std::vector<std::string>(e.begin() + static_cast<long>(i),
                                                      e.begin() + static_cast<long>(std::min(e.size(), i + 32))));
    }
    state.counters["passages"] = benchmark::Counter(static_cast<double>(passages), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(Import_tarvik)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Import_pdftotext_et_serveur)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
