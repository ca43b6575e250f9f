// Radio listening: a radio receiver's audio output on an audio input, every
// transmission heard on the channel cut out and handed to the transcription
// worker (journal_radio.h). The capture thread measures the input in 50 ms
// windows against the threshold of the settings, keeps a 0.3 s pre-roll
// while idle, ends a transmission on silence or at its maximum length, and
// offers it, resampled to 16 kHz, to a queue of 16 places. One session at a
// time; the exit and the personal-data erasure stop it with
// arreter_ecoute_en_cours.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/ecoute/file_emissions.h"
#include "app/interface/pont.h"
#include "app/parametres/parametres.h"
#include "app/parole/dictee.h"
#include "app/plateforme/audio.h"

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr const char* message_file_pleine =
    "Trop d'émissions attendent leur transcription : la dernière n'est pas gardée. Relevez le seuil de "
    "déclenchement si le bruit de fond le franchit.";

// Counts in samples at the input's rate R, each the product in double
// precision truncated toward zero.
struct QuantitesDetecteur {
    std::size_t fenetre = 0;       // 0.05 R
    std::size_t pre_roll = 0;      // 0.3 R
    std::size_t son_min = 0;       // 0.6 R
    std::size_t queue = 0;         // 0.2 R, the silence kept at the end
    std::size_t silence_fin = 0;   // silence_ms / 1000 R
    std::size_t longueur_max = 0;  // max(duree_max_s, 5) R
    float seuil = 0.0f;            // 10^(seuil_db / 20)
};
QuantitesDetecteur quantites_detecteur(std::uint32_t frequence, const Transcription& reglages);

// A transmission as the detector closed it, before its conclusion.
struct EnregistrementEmission {
    std::vector<float> echantillons;  // at R
    std::uint64_t debut_ms = 0;
    std::size_t silence = 0;  // trailing silence in samples
};

// The detector of the capture loop, fed with mono chunks; `horloge_ms`
// gives the wall clock (ms since 1970) when a window is judged.
class DetecteurEmissions {
public:
    DetecteurEmissions(const QuantitesDetecteur& q, std::uint32_t frequence, std::function<std::uint64_t()> horloge_ms);
    // Appends the chunk; each whole window updates the level and the state.
    // Transmissions ended by silence or length go to `closes`.
    void ajouter(std::span<const float> morceau, std::vector<EnregistrementEmission>& closes);
    // The transmission being recorded, if any (the stop concludes it).
    std::optional<EnregistrementEmission> terminer();
    float niveau() const { return niveau_; }
    bool en_emission() const { return en_emission_; }

private:
    void fenetre(std::span<const float> f, std::vector<EnregistrementEmission>& closes);

    QuantitesDetecteur q_;
    std::uint32_t frequence_;
    std::function<std::uint64_t()> horloge_ms_;
    std::vector<float> accumulateur_;
    std::size_t lu_ = 0;  // samples of the accumulator already taken
    std::vector<float> anneau_;  // the pre-roll, oldest first
    bool en_emission_ = false;
    EnregistrementEmission courant_;
    float niveau_ = 0.0f;
};

enum class Conclusion { ecartee, en_file, refusee };

// Ends one transmission: the silence beyond the kept tail cut, under 0.9 s
// dropped, else resampled to 16 kHz and offered to the queue (the counter
// up by one first, back down when the queue is full or closed).
Conclusion conclure_emission(EnregistrementEmission enregistrement, const QuantitesDetecteur& q,
                             std::uint32_t frequence, FileEmissions& file, std::atomic<std::uint64_t>& compteur);

// Opens and starts the input named by `entree` (exact name), or the default
// one; its callback sends each block, mixed to mono, on `morceaux`. The
// stream and the input's rate.
struct EntreeOuverte {
    std::unique_ptr<FluxAudio> flux;
    std::uint32_t frequence = 0;
};
EntreeOuverte ouvrir_entree_ecoute(Audio& audio, const Transcription& reglages,
                                   std::shared_ptr<CanalMorceaux> morceaux);

// The names of every device with inputs, in the system's order; none when
// the list cannot be read.
std::vector<std::string> entrees_audio(Audio& audio);

struct SessionEcoute {
    std::shared_ptr<ArretDictee> arret;
    std::thread fil;
    std::shared_ptr<std::atomic<bool>> fini;  // the capture thread has ended
};

// The shared state. Destroyed with a session held, it closes the stop
// channel and lets the threads end by themselves.
struct EtatEcoute {
    fs::path racine;   // outils/ (the recognition program)
    fs::path donnees;  // modeles/ and radio/
    std::mutex verrou;  // guards session
    std::optional<SessionEcoute> session;

    EtatEcoute(fs::path r, fs::path d) : racine(std::move(r)), donnees(std::move(d)) {}
    EtatEcoute(const EtatEcoute&) = delete;
    EtatEcoute& operator=(const EtatEcoute&) = delete;
    ~EtatEcoute();

    bool active();
};

// Starts listening with `reglages`; returns once the input is open, or
// throws the start's failure.
void commencer_ecoute(EtatEcoute& etat, const Transcription& reglages, std::shared_ptr<Audio> audio,
                      std::shared_ptr<PontInterface> pont);

// Stops a running session and waits for its capture thread: once it
// returns, the last transmission has been offered to the worker.
void arreter_ecoute_en_cours(EtatEcoute& etat);

// {disponible, active}
nlohmann::ordered_json etat_ecoute(EtatEcoute& etat);

}  // namespace tarvik::app
