// The personal documents base of the folder import-personnel: the
// encrypted index (index.sqlite, the passages index's tables) and the
// registry (registre.csv, plain or encrypted) naming each document's file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/commun/csv.h"
#include "moteur/bibliotheque/sources.h"
#include "moteur/commun/secret.h"

namespace tarvik::bibliotheque {

namespace fs = std::filesystem;

fs::path chemin_index_personnel(const fs::path& donnees);
fs::path chemin_registre_personnel(const fs::path& donnees);

// Opens (creating it and its folder) the encrypted personal base under the
// data folder's key. Its passages' row ids start above any common index's,
// so both can be searched together without clashes.
base::Connexion ouvrir_index_personnel(const fs::path& donnees, const Cle32& cle);
// The personal base's tables on an open connection (what the opening runs).
void preparer_index_personnel(base::Connexion& connexion);

// The `fichier` column of every registry row, in file order (empty when a
// row names no file); a missing registry has no rows. A read, decryption or
// CSV failure throws.
std::vector<std::string> fichiers_registre_personnel(const fs::path& donnees, const Cle32& cle);

// The slug of a title that names a new document: lower case, French
// accents folded, any other character a hyphen, runs of hyphens one, at
// most 50 characters, "document" when nothing is left.
std::string slug_document(std::string_view titre);

// "perso-<slug>", or the first of "perso-<slug>-2", "-3"... that neither
// the base's `documents` nor the registry `sources` already holds.
std::string identifiant_document_personnel(base::Connexion& connexion, const std::vector<Source>& sources,
                                           std::string_view titre);

using tarvik::lire_csv;

}  // namespace tarvik::bibliotheque
