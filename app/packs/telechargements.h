// A pack's downloads folder: where a listed file lies in it, the clearing
// of files a changed manifest no longer wants, the disk space still needed,
// and the sizes written in messages. A partial file is continued in place
// under its own name; its compressed copy is its name followed by ".zst".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/mises_a_jour/paquet.h"
#include "app/packs/serveur_packs.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// `chemin` joined to `dossier` element by element; nothing when the path
// policy refuses its elements (such a file is never looked for on disk).
std::optional<fs::path> chemin_telecharge(const fs::path& dossier, std::string_view chemin);

// The size of `chemin` when it is a regular file (a link is not followed), else nothing.
std::optional<std::uint64_t> taille_fichier_regulier(const fs::path& chemin);

// Called when the manifest kept in `dossier` (`garde`, its bytes) differs
// from the new one. An unreadable kept manifest removes the whole folder (a
// link in its place as a link) and only that removal's failure is an
// Erreur. Otherwise every entry is removed but the kept manifest and
// signature and, for each new file listed unchanged (same `chemin`,
// `octets` and `sha256` regardless of case; the old manifest's last
// listing counts), its file and, with a usable compressed copy, its
// ".zst"; folders left empty go too. Links are removed, never followed;
// single removals that fail are passed over.
void purger_telechargement(const fs::path& dossier, std::span<const std::uint8_t> garde,
                           const std::vector<FichierPaquet>& fichiers, const IndexZst& index);

// Bytes still to be written for the files, plus room for the largest
// compressed copy still to fetch, saturating at the largest value. A file of
// at least its size needs nothing.
std::uint64_t place_necessaire(const fs::path& dossier, const std::vector<FichierPaquet>& fichiers,
                               const IndexZst& index);

// "2 Mo" up to 999,999,999 bytes (halves away from zero), else "2,4 Go".
std::string taille_en_mo(std::uint64_t octets);

// Two digests equal regardless of ASCII case.
bool meme_empreinte(std::string_view a, std::string_view b);

}  // namespace tarvik::app
