// The pack databases of one kind under the data folder's `carte/`.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"

namespace tarvik::carte {

// The longest text or blob read from a pack: names and codes are short and
// the full-text index's pages a few kilobytes, so a longer value is no pack
// of ours and is refused ("string or blob too big") rather than read into
// memory, as many times as it matches.
inline constexpr int octets_max_valeur_carte = 1 << 20;

// A pack database opened read-only under that limit.
base::Connexion ouvrir_base_carte(const std::filesystem::path& chemin);

// `<prefixe>.sqlite`, then every `<prefixe>-*.sqlite` in ascending byte
// order of the names; regular files only (links followed), names that are
// not UTF-8 ignored, nothing when `carte/` is missing.
std::vector<std::filesystem::path> lister_bases_carte(const std::filesystem::path& donnees, std::string_view prefixe);

}  // namespace tarvik::carte
