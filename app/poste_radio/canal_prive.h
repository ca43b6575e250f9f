// EtatCanalPrive: the household's private channel, from which the radio
// channel key and the household Wi-Fi group keys are derived, and the path
// of the file that keeps its link. Its lock is never taken together with
// the station's status lock.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "radio/meshtastic/liens_canal.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct EtatCanalPrive {
    fs::path chemin;  // radio/groupe.json
    std::mutex verrou;
    std::optional<radio::meshtastic::CanalPrive> canal;
};

// The state of the data folder's radio/groupe.json, loaded from it (no file,
// a locked folder or a link that does not parse give no channel).
std::shared_ptr<EtatCanalPrive> charger_etat_canal_prive(const fs::path& donnees);
// After an unlock, a restore or an erase: the channel is read again from the
// state's path and replaces the held one under the lock.
void recharger_canal_prive(EtatCanalPrive& etat);
// A copy of the channel in force, taken under the lock.
std::optional<radio::meshtastic::CanalPrive> canal_courant(EtatCanalPrive& etat);

}  // namespace tarvik::app
