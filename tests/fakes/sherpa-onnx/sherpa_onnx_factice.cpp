// A stand-in for sherpa-onnx's C library, with the same symbols, for the
// natural voice's tests: an engine is made only when the seven Supertonic
// files exist; a text gives a 440 Hz tone of 50 ms a character (or as
// long as set), produced in
// four parts, each followed by the progress callback (a 0 from it ends the
// synthesis with what was made). The tests steer it and read the calls it
// received through the faux_sherpa_* functions, reached with dlsym.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/voix/moteur_tts.h"

using namespace tarvik::app::sherpa;

namespace {

std::mutex verrou;
std::int32_t frequence = 24000;
double lenteur = 0.0;  // synthesis time per second of audio
double secondes_par_caractere = 0.05;
std::int32_t generations_reussies = -1;  // then null; -1: always succeed
std::string journal_creations;  // each creation, a probing child's too, appends its pid here
nlohmann::json appels = nlohmann::json::array();

std::string texte(const char* t) { return t ? t : ""; }

bool fichier(const char* chemin) {
    struct stat s {};
    return chemin && *chemin && stat(chemin, &s) == 0 && S_ISREG(s.st_mode);
}

std::size_t caracteres(const std::string& t) {
    std::size_t n = 0;
    for (unsigned char c : t) n += (c & 0xC0) != 0x80;
    return n;
}

struct Moteur {
    std::int32_t frequence;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const Tts* SherpaOnnxCreateOfflineTts(const Configuration* c) {
    const ModeleSupertonic& s = c->model.supertonic;
    const std::lock_guard g(verrou);
    appels.push_back({{"appel", "creer"},
                      {"fichiers",
                       {texte(s.duration_predictor), texte(s.text_encoder), texte(s.vector_estimator),
                        texte(s.vocoder), texte(s.tts_json), texte(s.unicode_indexer), texte(s.voice_style)}},
                      {"num_threads", c->model.num_threads},
                      {"debug", c->model.debug},
                      {"vits", texte(c->model.vits.model)},
                      {"vits_tokens", texte(c->model.vits.tokens)},
                      {"vits_data_dir", texte(c->model.vits.data_dir)},
                      {"max_num_sentences", c->max_num_sentences},
                      {"silence_scale", c->silence_scale}});
    if (!journal_creations.empty())
        if (FILE* f = std::fopen(journal_creations.c_str(), "a")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    if (c->model.vits.model) {
        if (!fichier(c->model.vits.model) || !fichier(c->model.vits.tokens)) return nullptr;
    } else {
        for (const char* f : {s.duration_predictor, s.text_encoder, s.vector_estimator, s.vocoder, s.tts_json,
                              s.unicode_indexer, s.voice_style})
            if (!fichier(f)) return nullptr;
    }
    return reinterpret_cast<const Tts*>(new Moteur{frequence});
}

__attribute__((visibility("default"))) void SherpaOnnxDestroyOfflineTts(const Tts* t) {
    {
        const std::lock_guard g(verrou);
        appels.push_back({{"appel", "detruire"}});
    }
    delete reinterpret_cast<const Moteur*>(t);
}

__attribute__((visibility("default"))) std::int32_t SherpaOnnxOfflineTtsSampleRate(const Tts* t) {
    return reinterpret_cast<const Moteur*>(t)->frequence;
}

__attribute__((visibility("default"))) std::int32_t SherpaOnnxOfflineTtsNumSpeakers(const Tts*) { return 10; }

__attribute__((visibility("default"))) const AudioGenere* SherpaOnnxOfflineTtsGenerateWithConfig(
    const Tts* t, const char* texte_, const ConfigurationGeneration* c, Progression rappel, void* argument) {
    const auto r = reinterpret_cast<const Moteur*>(t)->frequence;
    const std::string t_ = texte(texte_);
    double lent = 0, duree = 0;
    {
        const std::lock_guard g(verrou);
        appels.push_back({{"appel", "generer"},
                          {"texte", t_},
                          {"silence_scale", c->silence_scale},
                          {"speed", c->speed},
                          {"sid", c->sid},
                          {"num_steps", c->num_steps},
                          {"extra", texte(c->extra)},
                          {"reference_audio", c->reference_audio != nullptr},
                          {"reference_text", c->reference_text != nullptr}});
        if (generations_reussies == 0) return nullptr;
        if (generations_reussies > 0) --generations_reussies;
        lent = lenteur;
        duree = secondes_par_caractere;
    }
    const auto n = static_cast<std::size_t>(static_cast<double>(caracteres(t_)) * r * duree);
    auto* echantillons = new float[n > 0 ? n : 1];
    std::size_t faits = 0;
    for (int partie = 1; partie <= 4; ++partie) {
        const std::size_t fin = n * partie / 4;
        for (; faits < fin; ++faits) echantillons[faits] = 0.5f * std::sin(2 * M_PI * 440.0 * faits / r);
        if (lent > 0) std::this_thread::sleep_for(std::chrono::duration<double>(lent * (n / 4.0) / r));
        if (rappel && rappel(echantillons, static_cast<std::int32_t>(faits), partie / 4.0f, argument) == 0) break;
    }
    return new AudioGenere{echantillons, static_cast<std::int32_t>(faits), r};
}

__attribute__((visibility("default"))) void SherpaOnnxDestroyOfflineTtsGeneratedAudio(const AudioGenere* a) {
    if (!a) return;
    delete[] a->samples;
    delete a;
}

// The engine's rate for the next engines, its slowness, how many generations
// succeed before the next ones give null (-1: all), and the calls so far as
// JSON (the list is emptied).
__attribute__((visibility("default"))) void faux_sherpa_regler(std::int32_t f, double l, std::int32_t reussies) {
    const std::lock_guard g(verrou);
    frequence = f, lenteur = l, generations_reussies = reussies;
}

// Seconds of audio a character, for the next generations.
__attribute__((visibility("default"))) void faux_sherpa_duree(double secondes) {
    const std::lock_guard g(verrou);
    secondes_par_caractere = secondes;
}

// The file each engine creation appends its process id to; empty: none.
__attribute__((visibility("default"))) void faux_sherpa_journal(const char* chemin) {
    const std::lock_guard g(verrou);
    journal_creations = chemin ? chemin : "";
}

__attribute__((visibility("default"))) const char* faux_sherpa_appels() {
    static std::string copie;
    const std::lock_guard g(verrou);
    copie = appels.dump();
    appels = nlohmann::json::array();
    return copie.c_str();
}
}
