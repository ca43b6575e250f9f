// The shared state of the personal documents: where they live, the
// assistant whose library reloads after a change, and the lock that lets
// one import or deletion run at a time (taken without waiting).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "app/assistant/etat_assistant.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct EtatImport {
    EtatImport(fs::path racine, fs::path donnees, std::shared_ptr<EtatAssistant> assistant)
        : racine(std::move(racine)), donnees(std::move(donnees)), assistant(std::move(assistant)) {}

    const fs::path racine;
    const fs::path donnees;
    const std::shared_ptr<EtatAssistant> assistant;
    std::mutex verrou_import;  // guards nothing: held for a whole import or deletion
};

}  // namespace tarvik::app
