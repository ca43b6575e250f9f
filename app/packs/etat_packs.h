// EtatPacks: the data paths, the catalogue read at start-up (never changed
// afterwards, so read without a lock), the pack download in progress (one
// at a time) and its stop request.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "app/chemins/chemins.h"
#include "app/packs/catalogue.h"

namespace tarvik::app {

struct EtatPacks {
    EtatPacks() : chemins{}, catalogue{} {}
    EtatPacks(Chemins chemins, Catalogue catalogue) : chemins(std::move(chemins)), catalogue(std::move(catalogue)) {}

    const Chemins chemins;
    const Catalogue catalogue;

    // The id of the pack being downloaded, under `verrou`.
    std::mutex verrou;
    std::optional<std::string> en_cours;

    // Set to stop the running download; it keeps its partial files to resume later.
    std::atomic<bool> arret{false};

    std::optional<std::string> pack_en_cours() {
        std::lock_guard garde(verrou);
        return en_cours;
    }
};

}  // namespace tarvik::app
