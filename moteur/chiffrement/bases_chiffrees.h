// SQLCipher databases under our keys, and encrypted copies between keys.
//
// A database is keyed with SQLCipher's raw-key text x'<64 hex digits>' of
// the database key derived from a 32-byte key (the master key, or a backup's
// transport key), so SQLCipher runs no password derivation of its own and
// keeps its default cipher settings. Copies move a database to another key
// with sqlcipher_export and are checked table by table before they count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/secret.h"

namespace tarvik::chiffrement {

namespace fs = std::filesystem;

enum class EtatFichierBase {
    Absente,   // no file at the path
    EnClair,   // empty, or the SQLite header "SQLite format 3\0"
    Chiffree,  // anything else
};

// The 67-character key text of the database key derived from `cle`.
std::string cle_sqlcipher_hex(const Cle32& cle);

// Keys an open connection and proves the key with a read of the first page:
// a wrong key, a plain file or a damaged one gives
// "Clé incorrecte, ou base non chiffrée ou endommagée."; a file that another
// connection keeps locked (past the connection's busy wait) gives
// "La base de données est occupée par un autre programme." instead.
void appliquer_cle_base(base::Connexion& connexion, const Cle32& cle);

// Opens (creating it and its folders when absent) the database at `chemin`
// read-write and keys it; the connection comes back only once the key is proved.
// `attente_ms`: how long each statement of the connection, the proof
// included, waits for a lock held elsewhere (0: none).
base::Connexion ouvrir_base_chiffree(const fs::path& chemin, const Cle32& cle, int attente_ms = 0);

// What the file's first 16 bytes say.
EtatFichierBase etat_fichier_base(const fs::path& chemin);

// Writes an encrypted copy of `source`'s main database at `copie` under
// `cle_copie` (any file there is erased first), with the same user_version.
void copier_base_chiffree(base::Connexion& source, const fs::path& copie, const Cle32& cle_copie);
// Checks the copy: it opens under its key, passes quick_check, and every
// table of the source holds as many rows in it.
void verifier_base_chiffree(base::Connexion& source, const fs::path& copie, const Cle32& cle_copie);
// The bytes of a verified copy of the database at `source` under
// `cle_copie`, made at `brouillon`, which is erased securely in every case.
// `retoucher`, when given, changes the verified copy alone before it is read.
Octets exporter_base_chiffree(const fs::path& source, const Cle32& cle_source, const Cle32& cle_copie,
                              const fs::path& brouillon,
                              const std::function<void(base::Connexion&)>& retoucher = {});
// Installs a received copy keyed with `cle_transport` at `cible` under
// `cle_locale`. Empty bytes, or a database without a single table, are
// refused ("base de la sauvegarde vide"): SQLite would take them for an
// empty database under any key. A failed installation leaves neither the
// target nor "<cible>.recue".
void installer_base_recue(std::span<const std::uint8_t> octets, const Cle32& cle_transport, const fs::path& cible,
                          const Cle32& cle_locale);

// Refuses a received database holding an object (table, index, trigger,
// view) that `reference`, the program's own schema made afresh, lacks, or
// holds on another table; SQLite's own tables and automatic indexes pass.
// A foreign trigger would otherwise run on every write once installed.
void refuser_objets_inconnus(base::Connexion& recue, base::Connexion& reference);

// The integer in the first column of a one-row query.
std::int64_t compter_lignes(base::Connexion& connexion, std::string_view requete);
// The first column of every row, as text, in row order.
std::vector<std::string> collecter_textes(base::Requete& requete);

}  // namespace tarvik::chiffrement
