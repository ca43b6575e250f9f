// Dictation into any text field: the default microphone recorded on a
// capture thread (mono, at most two minutes, its level sent to the
// interface every 100 ms), then, on the user's stop, checked for length and
// sound, written as a 16 kHz WAV in a private folder, transcribed by
// whisper-cli with a fixed prompt and erased. One dictation at a time; the
// exit and the personal-data erasure stop it with arreter_dictee_en_cours.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/interface/pont.h"
#include "app/plateforme/audio.h"

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr std::string_view invite_dictee =
    "Question de survie en français : eau potable, premiers secours, hypothermie, abri, feu, povidone iodée.";
inline constexpr std::size_t echantillons_min_dictee = 8000;  // half a second at 16 kHz
inline constexpr float seuil_silence_dictee = 0.01f;
inline constexpr std::uint32_t secondes_max_dictee = 120;

// The stop channel: one message, or its closing, ends the capture.
class ArretDictee {
public:
    void envoyer();
    void fermer();
    // True when a message came or the channel is closed before `delai` passed.
    bool attendre(std::chrono::milliseconds delai);

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool message_ = false, ferme_ = false;
};

// What the capture thread and the input handler share.
struct CaptureDictee {
    std::mutex verrou;
    std::vector<float> echantillons;  // mono, at the device's rate
    std::atomic<std::uint32_t> niveau{0};  // bits of the latest block's RMS (a float)

    float lire_niveau() const;
};

// Converts `n` interleaved samples of `format` (f32, i16, u16 or i32) to
// floats and averages each frame of `canaux` samples (a last short frame
// over what it has): the mono mix of every capture.
std::vector<float> melanger_mono(const void* donnees, std::size_t n, FormatEchantillon format, std::uint16_t canaux);

// The input block handler: converts `n` interleaved samples of `format`
// (f32, i16, u16 or i32), averages each frame of `canaux` samples (a last
// short frame over what it has), stores the block's RMS as the level and
// appends what the cap of `plafond` mono samples leaves room for.
void recevoir_bloc_dictee(const void* donnees, std::size_t n, FormatEchantillon format, std::uint16_t canaux,
                          std::size_t plafond, CaptureDictee& capture);

// The `niveau-dictee` payload: the shortest decimal that reads back as the
// same 32-bit float, null when not finite.
nlohmann::ordered_json charge_niveau_dictee(float niveau);

struct DicteeEnCours {
    std::shared_ptr<ArretDictee> arret;
    std::thread fil;
    std::future<std::vector<float>> echantillons;  // 16 kHz mono, or the thread's failure
};

// The shared state. Destroyed with a recording running, it closes the stop
// channel and lets the thread end by itself.
struct EtatDictee {
    struct Chemins {
        fs::path racine;   // outils/ (the recognition program)
        fs::path donnees;  // modeles/
    } chemins;
    std::mutex verrou;  // guards en_cours
    std::optional<DicteeEnCours> en_cours;

    EtatDictee(fs::path racine, fs::path donnees) : chemins{std::move(racine), std::move(donnees)} {}
    EtatDictee(const EtatDictee&) = delete;
    EtatDictee& operator=(const EtatDictee&) = delete;
    ~EtatDictee();
};

// Opens and starts the default input. Errors: "Aucun micro détecté.", "Le
// micro refuse de s'ouvrir." (with the system's cause), "Format de micro
// non pris en charge : <format>", the system's own text when the stream
// cannot be built, "Le micro refuse de démarrer." (with the cause).
struct MicroOuvert {
    std::unique_ptr<FluxAudio> flux;
    std::uint32_t frequence = 0;
};
MicroOuvert ouvrir_micro_dictee(Audio& audio, const std::shared_ptr<CaptureDictee>& capture);

// Starts a recording; returns once the microphone is open, or throws its
// failure, or "Une dictée est déjà en cours.".
void demarrer_dictee(EtatDictee& etat, std::shared_ptr<Audio> audio, std::shared_ptr<PontInterface> pont);

// Takes the running recording out, stops it, waits for its thread and
// returns its 16 kHz samples; nothing when none was running. A capture
// thread that failed gives "l'enregistrement s'est interrompu".
std::optional<std::vector<float>> arreter_dictee_en_cours(EtatDictee& etat);

// Stops, checks and transcribes; the text, or one sentence of failure.
std::string conclure_dictee(EtatDictee& etat);

// Stops and forgets; never fails.
void annuler_dictee(EtatDictee& etat);

}  // namespace tarvik::app
