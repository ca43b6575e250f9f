// Verrou: the app lock's shared state, as far as the settings and the
// screen masking need it: the lock record behind its mutex, and its status.
// The vault and the unlock commands read, check and write the record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "moteur/commun/horloge.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// The record of verrou.json, fields in file order.
struct EnregistrementVerrou {
    std::optional<std::string> code;        // PHC hash of the lock code; present exactly when one is set
    std::optional<std::string> contrainte;  // PHC hash of the duress code
    std::uint32_t erreurs = 0;
    std::uint64_t prochain_essai_ms = 0;  // no attempt accepted before this time (ms since the epoch)
    std::uint32_t echecs_biometrie = 0;
};

struct Verrou {
    Verrou(fs::path chemin, EnregistrementVerrou enregistrement)
        : chemin(std::move(chemin)), enregistrement(std::move(enregistrement)) {}
    const fs::path chemin;  // verrou.json
    std::mutex mutex;
    EnregistrementVerrou enregistrement;  // under `mutex`
};

// The lock status, in the order of the interface's object.
struct EtatVerrou {
    bool actif = false;        // a lock code is set
    bool contrainte = false;   // a duress code is set
    std::uint64_t attente_s = 0;  // whole seconds before the next attempt, rounded up, 0..3600
};

// Never fails; a clock before 1970 counts as 0.
EtatVerrou lire_etat_verrou(Verrou& verrou, const Horloge& horloge = horloge_systeme());

}  // namespace tarvik::app
