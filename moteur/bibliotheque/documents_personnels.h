// The user's own documents as a whole: their list, read from the
// registry, and the removal of one of them from everything that holds it
// (personal index, stored copy, registry, library index, assistant).
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/bibliotheque/sources.h"

namespace tarvik::bibliotheque {

namespace fs = std::filesystem;

// The registry rows, in registry order, read with the data folder's key
// when the folder is protected and open, without a key otherwise (an
// encrypted registry then refuses to be read).
std::vector<Source> documents_personnels(const fs::path& donnees);

// The data folder's key for writing personal documents, under the context
// "Documents personnels": refused when the folder is not protected
// ("Stockage chiffré indisponible.") or locked.
Cle32 cle_documents_personnels(const fs::path& donnees);

// The stored copy that removing document `id` may erase: `fichier` must be
// "import-personnel/<name>" with a plain name that begins "<id>.", and the
// id a personal one ("perso-..."). Any
// other value (absolute, "..", a sub-folder, the index or the registry,
// another document's copy) names nothing to erase.
std::optional<fs::path> copie_a_effacer(const fs::path& donnees, std::string_view id, std::string_view fichier);

// The registry is the import's commit point: a document of the personal
// index that no registry row names (a kill came between the index's commit
// and the registry's write), and a stored copy "import-personnel/perso-…"
// that no row names, are what an unfinished import left, and go. Run with
// the import lock held, before an import, on a removal and at every start
// (the protection pass). True when an index document went.
bool reconcilier_documents_personnels(const fs::path& donnees, base::Connexion& index,
                                      const std::vector<Source>& sources);

// Removes the user's document `id`. `verrou_import` is taken without
// waiting ("Attendre la fin de l'ajout en cours." while an import holds
// it); the folder must be protected and open; only a registry row of that
// exact id can be removed, or one that an unfinished import left in the
// personal index without a row (reconcilier_documents_personnels). In order: the personal index's rows, the stored
// copy (its erasure's failure ignored), the registry row, any copy left in
// the library index index/pelmun.sqlite, then `recharger_bibliotheque`.
void supprimer_document_utilisateur(const fs::path& donnees, std::mutex& verrou_import, std::string_view id,
                                    const std::function<void()>& recharger_bibliotheque);

}  // namespace tarvik::bibliotheque
