// The shared state of the personal documents: where they live, the
// assistant whose library reloads after a change, and the lock that lets
// one import or deletion run at a time (taken without waiting).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "app/assistant/etat_assistant.h"
#include "app/commandes/registre.h"
#include "moteur/bibliotheque/import_personnel.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct EtatImport {
    EtatImport(fs::path racine, fs::path donnees, std::shared_ptr<EtatAssistant> assistant)
        : racine(std::move(racine)), donnees(std::move(donnees)), assistant(std::move(assistant)) {}

    const fs::path racine;
    const fs::path donnees;
    const std::shared_ptr<EtatAssistant> assistant;
    std::mutex verrou_import;  // guards nothing: held for a whole import or deletion
    bibliotheque::OptionsImport options;  // tests move the server's port and shorten its waits
    // One embeddings server for documents added one after another.
    std::shared_ptr<bibliotheque::ServeurImport> serveur = std::make_shared<bibliotheque::ServeurImport>();
};

// Emits "import-progression" {etape, fait, total} to every window; a
// failure to emit is ignored.
void signaler_progression_import(const ContexteCommande& c, std::string_view etape, std::uint64_t fait,
                                 std::uint64_t total);

// The library the assistant holds, reloaded after a document came or went.
void recharger_assistant_apres_import(const EtatImport& import);

}  // namespace tarvik::app
