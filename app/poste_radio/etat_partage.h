// EtatPartage: the transfers between the household's devices, as the
// sharing service and its commands will work on them. For now it holds the
// list loaded from radio/partage/transferts.json and the callback told of
// each change of it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "radio/poste/enregistrements.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct EtatPartage {
    fs::path dossier;  // radio/partage
    std::mutex verrou;
    std::vector<radio::Transfert> transferts;
    // Called after the lock is released; may be empty.
    std::function<void()> changement;
};

// The sharing state of the data folder: transfers left running come back waiting.
std::shared_ptr<EtatPartage> charger_etat_partage(const fs::path& donnees);
// After an unlock or a restore: the list is read again and replaces the held
// one under the lock, then the change callback is called.
void recharger_transferts(EtatPartage& etat);
// After an erase: the transfers held are dropped.
void oublier_transferts(EtatPartage& etat);
// A copy of the list, taken under the lock.
std::vector<radio::Transfert> transferts_courants(EtatPartage& etat);

}  // namespace tarvik::app
