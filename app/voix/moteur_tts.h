// The on-device voice engine: sherpa-onnx's C interface, reached at run
// time with dlopen from outils/sherpa-onnx (the library is not packaged for
// the systems we build on, and a missing voice must not stop the program).
// The structures are laid out field for field as sherpa-onnx 1.13.8 lays
// them out; only the Supertonic or VITS model's paths, the thread count and
// the generation settings are ever set, the rest left zero for the
// library's own defaults.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr std::string_view bibliotheque_tts = "sherpa-onnx/libsherpa-onnx-c-api.so";
inline constexpr std::string_view texte_refus_moteur = "La voix naturelle refuse de se charger.";

namespace sherpa {

// The library's own layouts (c-api.h of 1.13.8).
struct ModeleVits {
    const char *model, *lexicon, *tokens, *data_dir;
    float noise_scale, noise_scale_w, length_scale;
    const char* dict_dir;
};
struct ModeleMatcha {
    const char *acoustic_model, *vocoder, *lexicon, *tokens, *data_dir;
    float noise_scale, length_scale;
    const char* dict_dir;
};
struct ModeleKokoro {
    const char *model, *voices, *tokens, *data_dir;
    float length_scale;
    const char *dict_dir, *lexicon, *lang;
};
struct ModeleKitten {
    const char *model, *voices, *tokens, *data_dir;
    float length_scale;
};
struct ModeleZipVoice {
    const char *tokens, *encoder, *decoder, *vocoder, *data_dir, *lexicon;
    float feat_scale, t_shift, target_rms, guidance_scale;
};
struct ModelePocket {
    const char *lm_flow, *lm_main, *encoder, *decoder, *text_conditioner, *vocab_json, *token_scores_json;
    std::int32_t voice_embedding_cache_capacity;
};
struct ModeleSupertonic {
    const char *duration_predictor, *text_encoder, *vector_estimator, *vocoder, *tts_json, *unicode_indexer,
        *voice_style;
};
struct ConfigurationModele {
    ModeleVits vits;
    std::int32_t num_threads;
    std::int32_t debug;
    const char* provider;
    ModeleMatcha matcha;
    ModeleKokoro kokoro;
    ModeleKitten kitten;
    ModeleZipVoice zipvoice;
    ModelePocket pocket;
    ModeleSupertonic supertonic;
};
struct Configuration {
    ConfigurationModele model;
    const char* rule_fsts;
    std::int32_t max_num_sentences;
    const char* rule_fars;
    float silence_scale;
};
struct ConfigurationGeneration {
    float silence_scale;
    float speed;
    std::int32_t sid;
    const float* reference_audio;
    std::int32_t reference_audio_len;
    std::int32_t reference_sample_rate;
    const char* reference_text;
    std::int32_t num_steps;
    const char* extra;
};
struct AudioGenere {
    const float* samples;
    std::int32_t n;
    std::int32_t sample_rate;
};
struct Tts;  // opaque
using Progression = std::int32_t (*)(const float* samples, std::int32_t n, float progression, void* argument);

}  // namespace sherpa

// The seven files of a Supertonic voice, in the engine's option order.
struct FichiersVoix {
    fs::path duration_predictor, text_encoder, vector_estimator, vocoder, tts_json, unicode_indexer, voice_style;
};

// The library, loaded once per path and kept for the process's life (its
// runtime's threads may outlive any one engine).
class BibliothequeTts {
public:
    // Throws Erreur "La voix naturelle refuse de se charger." with the
    // loader's text as its cause (file or symbol missing).
    static std::shared_ptr<const BibliothequeTts> charger(const fs::path& chemin);

    sherpa::Tts* (*creer)(const sherpa::Configuration*) = nullptr;
    void (*detruire)(sherpa::Tts*) = nullptr;
    std::int32_t (*frequence)(const sherpa::Tts*) = nullptr;
    const sherpa::AudioGenere* (*generer)(const sherpa::Tts*, const char*, const sherpa::ConfigurationGeneration*,
                                          sherpa::Progression, void*) = nullptr;
    void (*liberer_audio)(const sherpa::AudioGenere*) = nullptr;
    fs::path chemin;  // as given to charger
};

struct ReglagesSynthese {
    float vitesse = 1.0f;
    std::int32_t voix = 0;
    std::int32_t etapes = 8;
    std::string langue = "en";  // sent as {"lang":...}
};

struct AudioSynthetise {
    std::vector<float> echantillons;
    std::uint32_t frequence = 0;
};

// A VITS model and its tokens file: a Piper voice, with espeak-ng's data
// folder for its phonemes, or a character model without one.
struct FichiersVits {
    fs::path modele, jetons;
    fs::path donnees_espeak;  // empty: none
};

// One engine object; destroyed with the last reference.
class MoteurTts {
public:
    // The library ends the whole process on some files it cannot read
    // (1.13.8 exits on a voice file that is not a model), so the engine is
    // first made in a child process, and only made here once the child
    // made it. A child that made it is remembered for the process's life,
    // keyed by the thread count and the library's and each voice file's
    // path, size and time of change: the same files are not probed twice.
    // With `sondes`, passed probes are also kept in that file, so that a
    // later process skips them too; a file it cannot read is not believed.
    // A failed probe is never kept. A null engine there or here, or a child
    // that died: Erreur "La voix naturelle refuse de se charger.".
    static std::shared_ptr<MoteurTts> creer(std::shared_ptr<const BibliothequeTts> bibliotheque,
                                            const FichiersVoix& fichiers, std::int32_t fils,
                                            const fs::path& sondes = {});
    static std::shared_ptr<MoteurTts> creer(std::shared_ptr<const BibliothequeTts> bibliotheque,
                                            const FichiersVits& fichiers, std::int32_t fils,
                                            const fs::path& sondes = {});
    MoteurTts(const MoteurTts&) = delete;
    MoteurTts& operator=(const MoteurTts&) = delete;

    std::uint32_t frequence() const;
    // The audio of `texte`, or none when the engine gave nothing or more
    // than echantillons_max_tts allows. While `annulation` is set the
    // engine is asked to stop.
    std::optional<AudioSynthetise> synthetiser(const std::string& texte, const ReglagesSynthese& reglages,
                                               const std::atomic<bool>& annulation) const;

private:
    MoteurTts(std::shared_ptr<const BibliothequeTts> b, std::shared_ptr<sherpa::Tts> t)
        : bibliotheque_(std::move(b)), tts_(std::move(t)) {}
    std::shared_ptr<const BibliothequeTts> bibliotheque_;
    std::shared_ptr<sherpa::Tts> tts_;  // SherpaOnnxDestroyOfflineTts with the last reference
};

// The device's file of passed probes, in its data folder.
inline constexpr std::string_view nom_fichier_sondes_voix = "voix-sondes.json";

// The keys a file of passed probes holds ({"sondes":[key, ...]}, each key
// [threads, [path, size, time of change], ...]), duplicates once; anything
// else in it is ignored, and a file that is not such JSON holds none.
std::vector<std::string> lire_sondes_retenues(std::string_view octets);

// For tests and benchmarks: forgets the probes this process remembers, as a
// new process starts.
void oublier_sondes_du_processus();

// What an engine's answers may hold: a rate up to 192 kHz, and for a text
// of n characters at most n / 2 + 5 seconds of audio at that rate (speech
// at the slowest speed takes under a quarter of it). An engine that claims
// more is not believed, so that its count can neither fill the memory nor
// read past its buffer.
inline constexpr std::uint32_t frequence_max_tts = 192'000;
std::uint64_t echantillons_max_tts(std::string_view texte, std::uint32_t frequence);

// The engine's progress callback: 1 (go on) while the flag at `argument`
// (an std::atomic<bool>) is clear, 0 once it is set.
std::int32_t continuer_synthese(const float* echantillons, std::int32_t n, float progression, void* argument);

// Online processors clamped to 2..4; 2 when the count cannot be read.
std::int32_t fils_moteur_tts();

}  // namespace tarvik::app
