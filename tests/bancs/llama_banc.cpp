// The streamed-completion client against curl -N on the same stream: 1,000
// content chunks from the fake llama-server (and from a real one when
// TARVIK_LLAMA_REEL names its program and TARVIK_LLAMA_MODELE a chat model).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
        const char* programme = std::getenv("TARVIK_LLAMA_REEL");
        const char* modele = std::getenv("TARVIK_LLAMA_MODELE");
        if (programme && modele) {
            ::setenv("PELMUN_LLAMA_SERVER", programme, 1);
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

// discuter_en_flux's own body, which curl sends too.
nlohmann::json corps() { return corps_discussion(banc().messages, 1000, true); }

void client(benchmark::State& etat, ServeurLlama* serveur, bool) {
    if (!serveur) return etat.SkipWithError("no real llama-server (TARVIK_LLAMA_REEL, TARVIK_LLAMA_MODELE)");
    std::size_t morceaux = 0;
    for (auto _ : etat) {
        morceaux = 0;
        benchmark::DoNotOptimize(discuter_en_flux(*serveur, banc().messages, 1000, [&](const std::string&) { ++morceaux; }));
    }
    etat.counters["morceaux"] = static_cast<double>(morceaux);
}

void curl_n(benchmark::State& etat, ServeurLlama* serveur, bool reel) {
    if (!serveur) return etat.SkipWithError("no real llama-server (TARVIK_LLAMA_REEL, TARVIK_LLAMA_MODELE)");
    const fs::path fichier = banc().dossier / (reel ? "corps-reel.json" : "corps-faux.json");
    std::ofstream(fichier) << corps().dump();
    // curl's own transfer time too, without the start of its process.
    const std::string commande = "curl -sS -N --http1.1 -o /dev/null -w '%{time_total}' -H 'Authorization: Bearer " +
                                 serveur->cle() + "' -H 'Content-Type: application/json' --data-binary @" +
                                 fichier.string() + " " + serveur->url() + "/v1/chat/completions";
    double transfert = 0;
    for (auto _ : etat) {
        FILE* p = ::popen(commande.c_str(), "r");
        double t = 0;
        const bool lu = p && std::fscanf(p, "%lf", &t) == 1;
        if (!p || ::pclose(p) != 0 || !lu) return etat.SkipWithError("curl failed");
        transfert += t;
    }
    etat.counters["transfert_curl_ms"] = benchmark::Counter(transfert * 1000, benchmark::Counter::kAvgIterations);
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
