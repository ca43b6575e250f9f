// The natural voice's engine creation beside sherpa-onnx's own, on the real
// library (scripts/sherpa-onnx) and a real Piper voice, en_US-ljspeech-medium
// (scripts/modeles-parole), two engine threads on both sides:
//   - the library alone: SherpaOnnxCreateOfflineTts, then its destruction;
//   - MoteurTts::creer the first time for these files: the probe in a child,
//     then the engine here (forced by moving a file's time of change on);
//   - MoteurTts::creer again for the same files, as after the idle reaper
//     released the engine: the passed probe is remembered;
//   - MoteurTts::creer as the first creation of a new process (the probes
//     remembered in memory forgotten): the passed probe is read from the
//     device's file of kept probes.
// The closing note gives the three ratios to the library's own.
//
//   taskset -c 6-9 build/bancs/tests/bancs/bancs_voix
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/voix/moteur_tts.h"
#include "tests/bancs/temps_banc.h"

namespace {

using tarvik::bancs::mediane;
using tarvik::bancs::ms_depuis;

namespace fs = std::filesystem;
using namespace tarvik::app;

constexpr std::int32_t fils = 2;

// The last line a cache script prints: its folder.
fs::path dossier_du_script(const std::string& script) {
    std::string derniere;
    if (FILE* f = ::popen((std::string(TARVIK_SCRIPTS "/") + script).c_str(), "r")) {
        char ligne[4096];
        while (std::fgets(ligne, sizeof ligne, f)) derniere = ligne;
        if (::pclose(f) != 0) return {};
    }
    while (!derniere.empty() && (derniere.back() == '\n' || derniere.back() == '\r')) derniere.pop_back();
    return derniere;
}

struct Banc {
    fs::path dossier = fs::temp_directory_path() / ("banc-voix-" + std::to_string(::getpid()));
    std::shared_ptr<const BibliothequeTts> bibliotheque;
    FichiersVits voix;
    std::string erreur;

    Banc() {
        const fs::path sherpa = dossier_du_script("sherpa-onnx");
        const fs::path modeles = dossier_du_script("modeles-parole ljspeech");
        if (sherpa.empty() || modeles.empty()) {
            erreur = "scripts/sherpa-onnx or scripts/modeles-parole failed";
            return;
        }
        // Copies of the voice's files, so that moving their time on touches no cache.
        fs::create_directories(dossier);
        const fs::path source = modeles / "voix/en_US-ljspeech-medium";
        std::error_code ec;
        fs::copy_file(source / "model.onnx", dossier / "model.onnx", ec);
        if (!ec) fs::copy_file(source / "tokens.txt", dossier / "tokens.txt", ec);
        if (ec) {
            erreur = "the voice could not be copied: " + ec.message();
            return;
        }
        voix = {dossier / "model.onnx", dossier / "tokens.txt", modeles / "espeak-ng-data"};
        try {
            bibliotheque = BibliothequeTts::charger(sherpa / "libsherpa-onnx-c-api.so");
        } catch (const std::exception& e) {
            erreur = e.what();
        }
    }
    ~Banc() {
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

// The library's own creation, with the configuration MoteurTts::creer sends.
bool creer_seule(const Banc& b) {
    const std::string modele = b.voix.modele.string(), jetons = b.voix.jetons.string(),
                      espeak = b.voix.donnees_espeak.string();
    sherpa::Configuration c{};
    c.model.vits.model = modele.c_str();
    c.model.vits.tokens = jetons.c_str();
    c.model.vits.data_dir = espeak.c_str();
    c.model.num_threads = fils;
    sherpa::Tts* tts = b.bibliotheque->creer(&c);
    if (!tts) return false;
    b.bibliotheque->detruire(tts);
    return true;
}

enum Cote { seule, sondee, retenue, gardee };
std::array<std::vector<double>, 4> temps;

// Each iteration runs the four, in turns of order, so that the load of a
// shared machine falls on all alike.
void BM_CreationMoteurBesideTheLibrary(benchmark::State& etat) {
    static Banc b;  // made once, for all iterations
    if (!b.erreur.empty()) return etat.SkipWithError(b.erreur.c_str());
    std::size_t n = 0;
    for (auto _ : etat) {
        for (std::size_t tour = 0; tour < 4; ++tour) {
            const auto cote = static_cast<Cote>((n + tour) % 4);
            // A file's time moved on: the next creation probes again.
            if (cote == sondee)
                fs::last_write_time(b.voix.jetons, fs::file_time_type::clock::now());
            if (cote == gardee) oublier_sondes_du_processus();
            const auto debut = std::chrono::steady_clock::now();
            try {
                if (cote == seule) {
                    if (!creer_seule(b)) return etat.SkipWithError("the library made no engine");
                } else {
                    MoteurTts::creer(b.bibliotheque, b.voix, fils, b.dossier / nom_fichier_sondes_voix).reset();
                }
            } catch (const std::exception& e) {
                return etat.SkipWithError(e.what());
            }
            temps[cote].push_back(ms_depuis(debut));
        }
        ++n;
    }
    etat.counters["bibliotheque_ms"] = mediane(temps[seule]);
    etat.counters["premiere_ms"] = mediane(temps[sondee]);
    etat.counters["suivante_ms"] = mediane(temps[retenue]);
    etat.counters["nouveau_processus_ms"] = mediane(temps[gardee]);
}

BENCHMARK(BM_CreationMoteurBesideTheLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::none_of(temps.begin(), temps.end(), [](const auto& t) { return t.empty(); })) {
        const double s = mediane(temps[seule]), p = mediane(temps[sondee]), r = mediane(temps[retenue]),
                     g = mediane(temps[gardee]);
        std::printf("\n%zu runs each. Medians: the library alone %.0f ms; MoteurTts::creer with its probe %.0f ms "
                    "(%.2fx), with a probe remembered %.0f ms (%.2fx), first in a new process with the probe "
                    "kept on disk %.0f ms (%.2fx).\n",
                    temps[seule].size(), s, p, p / s, r, r / s, g, g / s);
    }
    return 0;
}
