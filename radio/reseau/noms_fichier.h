// Names that come from another terminal or from the user become file names
// here: one plain name, never a path, and never over an existing entry.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik::radio::reseau {

inline constexpr std::size_t caracteres_max_nom_fichier = 100;

// The part after the last "/" or "\", without control characters (below 32
// and 127 to 159), invalid UTF-8 bytes nor " * : < > ? |, at most 100
// characters, trimmed of white space and of leading dots (again while a dot
// leads); "fichier" when nothing is left. Cleaning a clean name keeps it.
std::string nom_de_fichier_sur(std::string_view nom);

// `dossier`/`nom` when no entry of the folder has that name (a dangling
// link counts as an entry), else "stem (n).ext" for the first free n from 2.
// A leading dot does not start an extension.
std::filesystem::path nom_de_fichier_libre(const std::filesystem::path& dossier, std::string_view nom);

}  // namespace tarvik::radio::reseau
