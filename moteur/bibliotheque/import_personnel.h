// Adding one of the user's own documents to the library: the card read,
// the text cut into passages, one vector per passage from an embeddings
// server started for the import alone, then the encrypted copy, the
// personal base's rows and the registry row, or nothing at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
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

// What the caller may change; tests shorten the waits and move the port.
struct OptionsImport {
    std::uint16_t port = port_import;
    assistant::DelaisLancement delais;
    LimitesProgramme limites_pdf = limites_pdftotext();
};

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
