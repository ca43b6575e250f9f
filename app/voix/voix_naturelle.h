// Reading aloud with the on-device voice: passages cut into short pieces,
// synthesised one after the other on the thread "voix-naturelle" up to 40 s
// ahead of playback, the passage being heard, the end and a failure told to
// the interface by the event "voix-naturelle". One reading at a time: a new
// one or taire_voix_naturelle stops the running one without an event. The
// engine stays loaded between readings; the idle-engine reaper releases it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/interface/pont.h"
#include "app/plateforme/audio.h"
#include "app/voix/passages.h"
#include "app/voix/moteur_tts.h"

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr std::string_view texte_voix_absente = "La voix naturelle n'est pas installée.";
inline constexpr std::string_view texte_passage_illisible = "La voix naturelle n'a pas pu lire ce passage.";

struct EtatVoixNaturelle {
    EtatVoixNaturelle(fs::path racine_, fs::path donnees_)
        : racine(std::move(racine_)), donnees(std::move(donnees_)),
          derniere_utilisation(std::chrono::steady_clock::now()) {}

    const fs::path racine;   // outils/sherpa-onnx
    const fs::path donnees;  // modeles/voix-supertonic-3 or modeles/voix-piper

    // Held while the engine is looked up or created (a first load takes seconds).
    std::mutex moteur_verrou;
    std::shared_ptr<MoteurTts> moteur;
    // Only the newest reading's flag.
    std::mutex lecture_verrou;
    std::shared_ptr<std::atomic<bool>> lecture_en_cours;
    // Readings running: the reaper leaves the engine alone while above 0.
    std::atomic<std::uint64_t> lectures_actives{0};
    std::mutex utilisation_verrou;
    std::chrono::steady_clock::time_point derniere_utilisation;  // end of the last reading
};

// The voice folder and its seven files, in the engine's option order.
fs::path dossier_voix(const fs::path& donnees);
FichiersVoix fichiers_voix(const fs::path& donnees);
// Each of the seven files exists and is a regular file (links followed).
bool voix_supertonic_installee(const fs::path& donnees);
// A Piper voice made for the engine (scripts/modeles-parole): its model
// with the engine's metadata, its tokens and espeak-ng's data, in
// modeles/voix-piper. Taken when no Supertonic voice is complete.
fs::path dossier_voix_piper(const fs::path& donnees);
FichiersVits fichiers_voix_piper(const fs::path& donnees);
bool voix_piper_installee(const fs::path& donnees);
// Either voice is complete.
bool voix_installee(const fs::path& donnees);

float borner_vitesse(double vitesse);      // 0.5 ..= 2.0
std::int32_t borner_voix(std::int64_t voix);  // 0 ..= 9

struct DemandeLecture {
    std::int64_t lecture = 0;
    std::vector<std::string> morceaux;
    std::uint64_t debut = 0;
    double vitesse = 1.0;
    std::int64_t voix = 0;
    std::string langue;
};

// Starts a reading on its own thread; throws the refusal (voice missing,
// thread not started).
void lancer_voix_naturelle(const std::shared_ptr<EtatVoixNaturelle>& etat, std::shared_ptr<Audio> audio,
                           std::shared_ptr<PontInterface> pont, DemandeLecture demande);

// Tells the registered reading to stop; nothing when there is none.
void arreter_lecture_voix(EtatVoixNaturelle& etat);

// The reading itself (the thread's body without its bookkeeping); throws
// the reading's failure. A cancelled reading returns normally.
void parler_passages(EtatVoixNaturelle& etat, Audio& audio, const std::shared_ptr<PontInterface>& pont,
                     const std::shared_ptr<std::atomic<bool>>& annulation, const DemandeLecture& demande);

}  // namespace tarvik::app
