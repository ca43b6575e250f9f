// Writing a downloaded file through a 256 KiB buffer, and expanding a
// pack file's Zstandard-compressed copy into the file it stands for, with
// the announced size as a hard cap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "moteur/commun/fichiers.h"

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr std::size_t taille_bloc_pack = 262'144;
// Files of this size or more are forced to permanent storage once written.
inline constexpr std::uint64_t seuil_synchronisation = 16'777'216;

// An open file written through a buffer of taille_bloc_pack bytes. Every
// failure is an Erreur "écriture de <chemin>" with the system's reason.
class FichierEcrit {
public:
    // Emptied (created 0666 before the umask), or opened to append. A link
    // in the file's place is refused, never followed.
    FichierEcrit(fs::path chemin, bool ajout);
    void ecrire(std::span<const std::uint8_t> octets);
    void vider();
    void synchroniser();
    // Writes what is buffered and closes; a late write error is reported.
    void fermer();
    const fs::path& chemin() const { return chemin_; }

private:
    fs::path chemin_;
    Descripteur fd_;
    std::vector<std::uint8_t> tampon_;
};

struct CopieExpansee {
    std::uint64_t octets = 0;
    std::string sha256;           // of what was written, lower-case hexadecimal
    bool flux_complet = false;    // the last frame ended
};

// Expands the Zstandard stream of `copie` into `sortie` (created or
// emptied) in blocks of taille_bloc_pack, hashing what it writes, and forces
// it to storage when `octets_max` is at least seuil_synchronisation.
// `arreter` is asked before each block. Erreurs: "<copie> décompressé
// dépasse la taille annoncée (<octets_max> octets).", "décompression zstd de
// <copie> : <decoder's reason>", the cancellation sentence, or a file's.
CopieExpansee expanser_copie_zst(const fs::path& copie, const fs::path& sortie, std::uint64_t octets_max,
                                 const std::function<bool()>& arreter);

}  // namespace tarvik::app
