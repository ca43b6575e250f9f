// The shared state of the personal documents: where they live, the
// assistant whose library reloads after a change, and the lock that lets
// one import or deletion run at a time (taken without waiting). The
// protection pass holds that lock a short while to tidy what a killed
// import left; an import or deletion meanwhile waits for it.
#pragma once

#include <condition_variable>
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
    // Under `attente`: the protection pass holds verrou_import, and how many
    // imports and deletions are on their way to it.
    std::mutex attente;
    std::condition_variable fin_rangement;
    bool rangement_en_cours = false;
    int imports_annonces = 0;
    bibliotheque::OptionsImport options;  // tests move the server's port and shorten its waits
    // One embeddings server for documents added one after another.
    std::shared_ptr<bibliotheque::ServeurImport> serveur = std::make_shared<bibliotheque::ServeurImport>();
};

// Around an import or deletion: waits while the protection pass holds the
// import lock, then keeps the pass from taking it, so that the work's own
// try of the lock meets only another import or deletion.
class AnnonceImport {
public:
    explicit AnnonceImport(EtatImport& import);
    ~AnnonceImport();
    AnnonceImport(const AnnonceImport&) = delete;
    AnnonceImport& operator=(const AnnonceImport&) = delete;

private:
    EtatImport& import_;
};

// The protection pass's hold of the import lock; not taken (false) while an
// import or deletion runs or is on its way, which then tidies up itself.
class RangementImport {
public:
    explicit RangementImport(EtatImport& import);
    ~RangementImport() { liberer(); }
    RangementImport(const RangementImport&) = delete;
    RangementImport& operator=(const RangementImport&) = delete;

    explicit operator bool() const { return tenu_; }
    void liberer();

private:
    EtatImport& import_;
    bool tenu_ = false;
};

// Emits "import-progression" {etape, fait, total} to every window; a
// failure to emit is ignored.
void signaler_progression_import(const ContexteCommande& c, std::string_view etape, std::uint64_t fait,
                                 std::uint64_t total);

// The library the assistant holds, reloaded after a document came or went.
void recharger_assistant_apres_import(const EtatImport& import);

}  // namespace tarvik::app
