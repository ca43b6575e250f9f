// The assistant's shared state as the rest of the application sees it, and
// the choice of its tier and chat model from the device's memory, the
// device's tier setting and the model files installed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/appareil/appareil.h"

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

// What the running language-model servers were started with.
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

    // Guards `serveurs`; taken before the device settings' lock.
    std::mutex serveurs_verrou;
    std::optional<ServeursAssistant> serveurs;  // absent while no server runs
};

struct ChoixPalier {
    Palier palier = Palier::extraits_seuls;
    std::optional<fs::path> modele;  // always absent for extraits-seuls
};

// Refreshes the library the running engine searches (personal base,
// stored vectors, archives) after a document came or went. No engine
// loaded: nothing to do, the next start reads everything afresh.
void recharger_bibliotheque_assistant(EtatAssistant& etat);

// The device setting, or the memory rule when it is automatic; a tier left
// without a chat model falls back to extraits-seuls.
ChoixPalier choisir_palier(EtatAssistant& etat);

}  // namespace tarvik::app
