// The assistant's shared state as the rest of the application sees it, and
// the choice of its tier and chat model from the device's memory, the
// device's tier setting and the model files installed.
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

#include "app/appareil/appareil.h"
#include "moteur/assistant/moteur_assistant.h"

namespace tarvik::app {

namespace fs = std::filesystem;

using assistant::serialiser_palier;

// The tier that the memory alone gives; no known size counts as plenty.
Palier palier_selon_memoire(std::optional<std::uint64_t> memoire_octets);

// PELMUN_MODELE when set (under the data folder unless absolute; not
// checked), else the first installed candidate no larger than half the
// memory when that is known.
std::optional<fs::path> choisir_modele_discussion(const fs::path& donnees, bool memoire_connue,
                                                  std::uint64_t moitie_memoire);

// What the loaded engine is, for readers that must not wait for an answer.
struct ServeursAssistant {
    std::string modele;
    Palier palier = Palier::complet;
};

struct EtatAssistant {
    EtatAssistant(fs::path donnees, std::optional<std::uint64_t> memoire_octets,
                  std::shared_ptr<EtatAppareil> appareil)
        : memoire_octets(memoire_octets), donnees(std::move(donnees)), appareil(std::move(appareil)) {}

    const std::optional<std::uint64_t> memoire_octets;
    const fs::path donnees;
    // Holds the device's tier setting; none means automatic.
    const std::shared_ptr<EtatAppareil> appareil;

    // The engine lock, held for a whole answer (and a whole start): answers
    // run one at a time. Taken after the household's lock, never before it.
    std::mutex moteur_verrou;
    std::optional<assistant::MoteurAssistant> moteur;  // empty until a question needs it

    // Stop requests so far, outside every lock: a writing aid asked before
    // the count moved ends at its next streamed piece.
    std::atomic<std::uint64_t> arrets{0};

    // Given to every engine installed here (see MoteurAssistant); set by
    // tests on real models only, before the first question.
    std::optional<std::uint32_t> jetons_max_generation;

    // A small lock of its own, so that the status and a new question read
    // the loaded engine's tier and model while an answer runs. Set as the
    // engine enters or leaves `moteur`; taken after `moteur_verrou` and
    // before the device settings' lock.
    std::mutex serveurs_verrou;
    std::optional<ServeursAssistant> serveurs;  // absent while no engine is loaded

    // When the engine last answered, for the idle unloader.
    std::mutex usage_verrou;
    std::optional<std::chrono::steady_clock::time_point> dernier_usage;
};

// Both under `moteur_verrou`, held by the caller: they keep `serveurs` in step.
void installer_moteur(EtatAssistant& etat, assistant::MoteurAssistant moteur);
std::optional<assistant::MoteurAssistant> retirer_moteur(EtatAssistant& etat);

// The loaded engine's record, or none.
std::optional<ServeursAssistant> serveurs_charges(EtatAssistant& etat);

void noter_usage(EtatAssistant& etat, std::chrono::steady_clock::time_point instant);
std::optional<std::chrono::steady_clock::time_point> dernier_usage(EtatAssistant& etat);

struct ChoixPalier {
    Palier palier = Palier::extraits_seuls;
    std::optional<fs::path> modele;  // always absent for extraits-seuls
};

// Refreshes the library the loaded engine searches (personal base, stored
// vectors, archives) after a document came or went; waits for a running
// answer. No engine loaded: nothing to do, the next start reads everything
// afresh. A failed read of the vectors is thrown and leaves the old ones.
void recharger_bibliotheque_assistant(EtatAssistant& etat);

// The device setting, or the memory rule when it is automatic; a tier left
// without a chat model falls back to extraits-seuls.
ChoixPalier choisir_palier(EtatAssistant& etat);

}  // namespace tarvik::app
