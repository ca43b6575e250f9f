// Adding one of the user's own documents to the library: the card read,
// the text cut into passages, one vector per passage from the import's
// embeddings server (apart from the assistant's), then the encrypted copy, the
// personal base's rows and the registry row, or nothing at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "moteur/assistant/serveurs_llama.h"
#include "moteur/bibliotheque/extraction.h"
#include "moteur/bibliotheque/fiche_document.h"
#include "moteur/bibliotheque/sources.h"
#include "moteur/commun/erreur.h"

namespace tarvik::bibliotheque {

namespace fs = std::filesystem;

// The import's embeddings server: its own port, apart from the assistant's.
inline constexpr std::uint16_t port_import = 8098;

class ServeurImport;

// What the caller may change; tests shorten the waits and move the port.
struct OptionsImport {
    std::uint16_t port = port_import;
    assistant::DelaisLancement delais;
    LimitesProgramme limites_pdf = limites_pdftotext();
    // A server kept from one import to the next; none: each import starts
    // its own and stops it when it ends.
    ServeurImport* serveur_partage = nullptr;
};

// The import's embeddings server kept for documents added one after
// another: the first starts it (again if it died), and it stops once it
// has gone unused for `repos`, or when this is dropped. Imports use it one
// at a time (the import lock); the idle check may run on another thread.
class ServeurImport {
public:
    explicit ServeurImport(std::chrono::milliseconds repos = std::chrono::minutes(2)) : repos_(repos) {}

    // The running server, started with `options` when none runs; in use
    // until liberer().
    assistant::ServeurLlama& prendre(const fs::path& donnees, const OptionsImport& options);
    void liberer();
    // Stops the server when unused for `repos` at `maintenant`; does nothing
    // while an import starts it (that import is to check again when done).
    void arreter_si_repos(std::chrono::steady_clock::time_point maintenant);
    bool en_marche();
    std::chrono::milliseconds repos() const { return repos_; }

private:
    const std::chrono::milliseconds repos_;
    std::mutex verrou_;
    std::optional<assistant::ServeurLlama> serveur_;
    bool en_usage_ = false;
    std::chrono::steady_clock::time_point dernier_usage_{};
};

// The import's server computes with one thread per core: left to itself it
// takes a guess that, on a busy machine, made a document three times slower.
assistant::OptionsServeur options_serveur_import();

struct SuiviImport {
    // "demarrage" (0, 0), then "vecteurs" (vectors so far, passages).
    std::function<void(std::string_view etape, std::uint64_t fait, std::uint64_t total)> progression;
    // Reattaches the personal base and reloads the assistant's vectors.
    std::function<void()> recharger_bibliotheque;
    // A reload that failed once the document was complete: the import still
    // succeeds, since a retry would only add a second copy.
    std::function<void(const Erreur&)> rechargement_echoue;
};

// Imports the document whose card is `fiche` (JSON text) and whose bytes
// are `contenu`, under the data folder `donnees`. `verrou_import` is taken
// without waiting ("Un document est déjà en cours d'ajout."); the folder
// must be protected and open. Returns the new registry row.
Source importer_document_personnel(const fs::path& donnees, std::mutex& verrou_import, std::string_view fiche,
                                   std::span<const std::uint8_t> contenu, const SuiviImport& suivi,
                                   const OptionsImport& options = {});

}  // namespace tarvik::bibliotheque
