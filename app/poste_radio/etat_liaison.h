// EtatLiaison: the linked-device group of radio/foyer.json and the path its
// own writes go to. The pairing of new devices comes with the linked-devices
// service.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "radio/poste/enregistrements.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct EtatLiaison {
    fs::path chemin;  // radio/foyer.json
    std::mutex verrou;
    std::optional<radio::GroupeAppareils> groupe;
};

// The group of the data folder's radio/foyer.json (no file, a locked folder
// or a record that is not valid give no group).
std::shared_ptr<EtatLiaison> charger_etat_liaison(const fs::path& donnees);
// After an unlock, a restore or an erase: the group is read again from the
// state's path and replaces the held one under the lock.
void recharger_groupe_appareils(EtatLiaison& etat);
// A copy of the group held, taken under the lock.
std::optional<radio::GroupeAppareils> groupe_courant(EtatLiaison& etat);

}  // namespace tarvik::app
