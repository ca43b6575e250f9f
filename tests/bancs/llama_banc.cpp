// The streamed-completion client against curl -N on the same stream: 1,000
// content chunks from the fake llama-server, and a real answer of the real
// server and chat model: scripts/llama-server's and scripts/modeles-assistant's
// in the cache, or TARVIK_LLAMA_REEL (the program) and TARVIK_LLAMA_MODELE
// (a chat model). Both the first token and the whole answer are timed: the
// client's first piece handed over, the first event with content that
// curl -N writes (its process start counted in).
//
// 2026-12-29, bancs preset, shared 15-core machine (load ~30), SmolLM2 135M
// Q8_0, two threads, 99 pieces: first piece 48.8 ms (curl 50.4 ms), whole
// answer 1,625 ms (curl 1,765 ms): ratios 0.97 and 0.92.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "moteur/assistant/client_llama.h"
#include "tests/kit/ports.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::assistant;
using tarvik::test::port_libre;

fs::path cache() {
    if (const char* c = std::getenv("TARVIK_CACHE")) return c;
    if (const char* x = std::getenv("XDG_CACHE_HOME")) return fs::path(x) / "tarvik";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/nonexistent") / ".cache/tarvik";
}

std::string variable_ou(const char* nom, const fs::path& defaut) {
    const char* v = std::getenv(nom);
    return v ? std::string(v) : defaut.string();
}

struct Banc {
    fs::path dossier = fs::temp_directory_path() / ("banc-llama-" + std::to_string(::getpid()));
    std::unique_ptr<ServeurLlama> faux, reel;
    std::vector<MessageDiscussion> messages{{"system", "Count."}, {"user", "Count from one to a thousand."}};

    Banc() {
        fs::create_directories(dossier);
        std::ofstream(dossier / "modele.gguf") << "GGUF";
        std::ofstream(dossier / "scenario.json") << R"({"discussion":{"nombre":1000}})";
        ::setenv("FAKE_LLAMA_SCENARIO", (dossier / "scenario.json").c_str(), 1);
        ::setenv("PELMUN_LLAMA_SERVER", TARVIK_FAUX_LLAMA, 1);
        faux = std::make_unique<ServeurLlama>(lancer_llama_server(dossier / "modele.gguf", port_libre(),
                                                                  ModeServeur::Discussion, {}, dossier / "faux.log"));
        const std::string programme = variable_ou("TARVIK_LLAMA_REEL", cache() / "llama-server-v0.5.0/bin/llama-server");
        const std::string modele = variable_ou("TARVIK_LLAMA_MODELE", cache() / "modeles-assistant-1/discussion.gguf");
        if (fs::exists(programme) && fs::exists(modele)) {
            ::setenv("PELMUN_LLAMA_SERVER", programme.c_str(), 1);
            // Two threads: on a shared machine more only fight over the cores.
            OptionsServeur options;
            options.fils_calcul = 2;
            options.contexte_discussion = 2048;
            reel = std::make_unique<ServeurLlama>(
                lancer_llama_server(modele, port_libre(), ModeServeur::Discussion, options, dossier / "reel.log"));
        }
    }
    ~Banc() {
        faux.reset();
        reel.reset();
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

// discuter_en_flux's own body, which curl sends too; at temperature 0 both
// read the same answer from the real model.
nlohmann::json corps() {
    auto c = corps_discussion(banc().messages, 1000, true);
    c["temperature"] = 0;
    return c;
}

void client(benchmark::State& etat, ServeurLlama* serveur, bool) {
    if (!serveur) return etat.SkipWithError("no real llama-server (scripts/llama-server, scripts/modeles-assistant)");
    std::size_t morceaux = 0;
    double premier = 0;
    for (auto _ : etat) {
        morceaux = 0;
        const auto debut = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            lire_flux_discussion(requete_llama(*serveur, "/v1/chat/completions"), corps(), [&](const std::string&) {
                if (morceaux++ == 0)
                    premier += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
            }));
    }
    etat.counters["morceaux"] = static_cast<double>(morceaux);
    etat.counters["premier_ms"] = benchmark::Counter(premier, benchmark::Counter::kAvgIterations);
}

void curl_n(benchmark::State& etat, ServeurLlama* serveur, bool reel) {
    if (!serveur) return etat.SkipWithError("no real llama-server (scripts/llama-server, scripts/modeles-assistant)");
    const fs::path fichier = banc().dossier / (reel ? "corps-reel.json" : "corps-faux.json");
    std::ofstream(fichier) << corps().dump();
    // The stream as curl writes it, read here line by line: the first
    // token is the first event with content (curl's start counted in).
    const std::string commande = "curl -sS -N --http1.1 -H 'Authorization: Bearer " + serveur->cle() +
                                 "' -H 'Content-Type: application/json' --data-binary @" + fichier.string() + " " +
                                 serveur->url() + "/v1/chat/completions";
    double premier = 0;
    for (auto _ : etat) {
        const auto debut = std::chrono::steady_clock::now();
        FILE* p = ::popen(commande.c_str(), "r");
        if (!p) return etat.SkipWithError("curl failed");
        bool vu = false;
        char ligne[65536];
        while (std::fgets(ligne, sizeof ligne, p)) {
            if (!vu && std::strncmp(ligne, "data:", 5) == 0 && std::strstr(ligne, "\"content\":\"")) {
                vu = true;
                premier += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
            }
        }
        if (::pclose(p) != 0 || !vu) return etat.SkipWithError("curl failed");
    }
    etat.counters["premier_ms"] = benchmark::Counter(premier, benchmark::Counter::kAvgIterations);
}

void BM_ClientFluxFaux(benchmark::State& e) { client(e, banc().faux.get(), false); }
void BM_CurlFluxFaux(benchmark::State& e) { curl_n(e, banc().faux.get(), false); }
void BM_ClientFluxReel(benchmark::State& e) { client(e, banc().reel.get(), true); }
void BM_CurlFluxReel(benchmark::State& e) { curl_n(e, banc().reel.get(), true); }

BENCHMARK(BM_ClientFluxFaux)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlFluxFaux)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientFluxReel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlFluxReel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
