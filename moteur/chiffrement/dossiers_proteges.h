// The process-wide table of protected folders.
//
// The vault registers the data folder with the master key when the key is
// loaded and without it when it locks. Modules that keep personal files
// write and read them through these helpers and never handle the key: a
// file under an open folder is encrypted with its key, a file under a
// locked folder is refused, a file elsewhere is plain. Entries are replaced,
// never removed, so a folder once registered stays protected.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "moteur/commun/fichiers.h"
#include "moteur/commun/secret.h"

namespace tarvik::chiffrement {

namespace fs = std::filesystem;

struct CleDossier {
    enum class Etat { NonProtege, Ouverte, Verrouillee };
    Etat etat = Etat::NonProtege;
    std::optional<Cle32> cle;  // a copy, present exactly when Ouverte
};

// Makes `dossier`'s entry the given one; an earlier entry for the same
// folder goes (its key wiped). `cle` null: the folder is locked.
void enregistrer_dossier_protege(const fs::path& dossier, const Cle32* cle);

// The entry of the deepest registered folder holding `chemin` (compared
// component by component; a folder holds itself).
CleDossier cle_du_chemin(const fs::path& chemin);

// Writes with ecrire_fichier_protege, keyed by the file's folder; a locked
// folder gives "Données personnelles verrouillées : déverrouillez Tarvik."
// and writes nothing.
void ecrire_selon_dossier(const fs::path& chemin, std::span<const std::uint8_t> contenu);

// The file's text, or nothing when it is absent, unreadable, undecryptable
// (a locked folder's encrypted file included), not a regular file, above
// `taille_max` bytes on disk or not UTF-8.
std::optional<std::string> lire_texte_protege(const fs::path& chemin, std::uint64_t taille_max = taille_max_reglages);

// Encrypts `fichier` in place with the key of `dossier`'s protected folder;
// nothing to do outside every protected folder; refused when it is locked.
void chiffrer_si_protege(const fs::path& dossier, const fs::path& fichier);

// The message of a locked folder.
inline constexpr const char* message_verrouille = "Données personnelles verrouillées : déverrouillez Tarvik.";

}  // namespace tarvik::chiffrement
