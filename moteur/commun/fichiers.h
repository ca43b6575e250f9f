// File helpers shared by every module that keeps data on disk.
//
// Writes are atomic: the bytes go to "<name>.provisoire", are flushed to the
// disk, and the temporary file is renamed over the target, whose folder is
// flushed too. A power cut or a kill leaves either the old file or the new
// one, never an empty or half file. Files holding personal data get mode
// 0600. Failures are Erreur values whose first message names the operation
// and the path ("écriture de …", "lecture de …", "suppression de …").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvik {

namespace fs = std::filesystem;

using Octets = std::vector<std::uint8_t>;

inline std::span<const std::uint8_t> octets_de(std::string_view texte) {
    return {reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()};
}

// Mode of a file created by the atomic writer.
enum class ModeFichier {
    prive,        // 0600: anything that holds personal data
    par_defaut,   // 0666 less the process umask
};

// The sibling that receives a write before it is renamed over `chemin`.
fs::path chemin_provisoire(const fs::path& chemin);

// Creates the missing parent folders, writes `octets` to the temporary
// sibling, flushes it, renames it over `chemin` and flushes the folder.
// On failure the temporary file is removed and `chemin` is left as it was.
void ecrire_fichier_atomique(const fs::path& chemin, std::span<const std::uint8_t> octets,
                             ModeFichier mode = ModeFichier::prive);

// Writes a personal file: atomic, mode 0600. The encrypted form, for a
// protected folder, is added by the encryption layer over this writer.
void ecrire_fichier_protege(const fs::path& chemin, std::span<const std::uint8_t> octets);

// The whole file, as it lies on disk.
Octets lire_fichier(const fs::path& chemin);
// The whole file, or nothing when it does not exist; other failures throw.
std::optional<Octets> lire_fichier_si_present(const fs::path& chemin);
// Reads a personal file; the encryption layer decrypts the encrypted form.
Octets lire_fichier_protege(const fs::path& chemin);

// Secure deletion: a regular file of at most 64 MiB is overwritten with
// zeros in 64 KiB blocks and flushed, then the entry is removed. A link is
// removed without touching its target. A missing path is no error.
void effacer_fichier_sur(const fs::path& chemin);
inline constexpr std::uint64_t taille_max_effacement_sur = 64ull << 20;

// Free bytes an unprivileged user may write on the volume holding the
// nearest existing folder of `chemin`; nothing when none can be examined.
std::optional<std::uint64_t> octets_libres(const fs::path& chemin);

}  // namespace tarvik
