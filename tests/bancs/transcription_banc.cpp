// transcrire_wav on a 3.5 s espeak-ng recording with the real whisper-cli
// (scripts/whisper-cli) and openai/whisper-base converted to ggml
// (scripts/modeles-parole),
// beside whisper-cli started directly on the same WAV with the same
// arguments, in the same run. The closing note gives our overhead: the
// context computation, the argument vector, the pipes, the reading of both
// outputs and the cleaning. Both sides run with the threads the process may
// use (pin it), and each run may take up to ten minutes: on a loaded machine
// the program's own deadline (60 s and four times the recording) was hit.
//
//   taskset -c 6-9 build/bancs/tests/bancs/bancs_transcription
//   TARVIK_WHISPER_DOSSIER=<folder of scripts/whisper-cli> (default its cache)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "moteur/parole/reconnaissance.h"
#include "tests/bancs/temps_banc.h"

extern char** environ;

namespace {

using tarvik::bancs::mediane;
using tarvik::bancs::ms_depuis;

namespace fs = std::filesystem;
using namespace tarvik::parole;

// The dictation prompt, as the dictation passes it.
constexpr const char* invite =
    "Question de survie en français : eau potable, premiers secours, hypothermie, abri, feu, povidone iodée.";

fs::path dossier_whisper() {
    if (const char* d = std::getenv("TARVIK_WHISPER_DOSSIER")) return d;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    return (cache ? fs::path(cache) : fs::path(home ? home : "/nonexistent") / ".cache") / "tarvik/whisper-cli-1.9.1";
}

bool executer(const std::string& commande) { return std::system(commande.c_str()) == 0; }

void note_finale();

struct Banc {
    fs::path dossier = fs::temp_directory_path() / ("banc-transcription-" + std::to_string(::getpid()));
    fs::path programme = dossier_whisper() / "bin/whisper-cli";
    fs::path modele = dossier / "donnees/modeles/ggml-base.bin";
    fs::path wav = dossier / "parole.wav";
    std::string erreur;

    Banc() {
        fs::create_directories(modele.parent_path());
        if (!fs::exists(programme)) {
            erreur = "no whisper-cli at " + programme.string() + " (run scripts/whisper-cli)";
            return;
        }
        const fs::path brut = dossier / "espeak.wav";
        const std::string phrase = "Il faut garder de l'eau potable pour trois jours.";  // 3.5 s at 120 words a minute
        const fs::path modeles = dossier / "modeles-parole.txt";
        if (!executer(std::string(TARVIK_SCRIPTS "/modeles-parole base > ") + modeles.string())) {
            erreur = "scripts/modeles-parole base failed";
            return;
        }
        std::string reel;
        if (FILE* f = std::fopen(modeles.c_str(), "r")) {
            char ligne[4096];
            while (std::fgets(ligne, sizeof ligne, f)) reel = ligne;
            std::fclose(f);
        }
        while (!reel.empty() && (reel.back() == '\n' || reel.back() == '\r')) reel.pop_back();
        std::error_code ec;
        fs::create_symlink(fs::path(reel) / "whisper/ggml-base.bin", modele, ec);
        if (ec ||
            !executer("espeak-ng -v fr -s 120 -w " + brut.string() + " \"" + phrase + "\"") ||
            !executer("sox " + brut.string() + " -r 16000 -c 1 -b 16 " + wav.string())) {
            erreur = "the model or the recording could not be written";
            return;
        }
        ::setenv("PELMUN_WHISPER", programme.c_str(), 1);
        ::setenv("PELMUN_MODELE_DICTEE", modele.c_str(), 1);
    }
    // After the runs, as the program ends: the closing note.
    ~Banc() {
        note_finale();
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

// The program alone: the same arguments, its output to /dev/null.
bool whisper_direct(Banc& b) {
    std::vector<std::string> arguments = arguments_whisper(b.modele, b.wav, fils_whisper(),
                                                           contexte_audio(fs::file_size(b.wav)), invite);
    arguments.insert(arguments.begin(), b.programme.string());
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int e = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int statut = 0;
    return e == 0 && ::waitpid(pid, &statut, 0) == pid && WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

std::vector<double> temps_nous, temps_direct;
constexpr std::chrono::minutes delai{10};

// Each iteration runs both, in turns of order, so that the load of a shared
// machine falls on both sides alike; the medians make the closing note.
void BM_TranscrireWavBesideWhisperCli(benchmark::State& etat) {
    Banc& b = banc();
    if (!b.erreur.empty()) return etat.SkipWithError(b.erreur.c_str());
    std::string texte;
    std::size_t n = 0;
    for (auto _ : etat) {
        ++n;
        for (std::size_t tour = 0; tour < 2; ++tour) {
            const auto debut = std::chrono::steady_clock::now();
            if ((n + tour) % 2 == 0) {
                try {
                    texte = transcrire_wav(b.dossier, b.dossier / "donnees", b.wav, invite, delai);
                } catch (const std::exception& e) {
                    return etat.SkipWithError(e.what());
                }
                temps_nous.push_back(ms_depuis(debut));
            } else {
                if (!whisper_direct(b)) return etat.SkipWithError("whisper-cli failed");
                temps_direct.push_back(ms_depuis(debut));
            }
        }
    }
    etat.counters["transcrire_wav_ms"] = mediane(temps_nous);
    etat.counters["whisper_cli_ms"] = mediane(temps_direct);
    etat.SetLabel(texte);
}

void note_finale() {
    if (!temps_nous.empty() && !temps_direct.empty()) {
        // The fastest runs are the ones the machine's other work touched
        // least: their ratio is the overhead itself; the medians show the spread.
        const double nous = mediane(temps_nous), direct = mediane(temps_direct);
        const double min_nous = *std::min_element(temps_nous.begin(), temps_nous.end());
        const double min_direct = *std::min_element(temps_direct.begin(), temps_direct.end());
        std::printf("\n%zu runs each. Fastest: transcrire_wav %.1f ms, whisper-cli alone %.1f ms, overhead %.1f %%.\n"
                    "Medians: transcrire_wav %.1f ms, whisper-cli alone %.1f ms, overhead %.1f %%.\n",
                    temps_nous.size(), min_nous, min_direct, 100 * (min_nous - min_direct) / min_direct, nous, direct,
                    100 * (nous - direct) / direct);
    }
}

BENCHMARK(BM_TranscrireWavBesideWhisperCli)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
