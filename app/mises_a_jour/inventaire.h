// The inventory of installed data: one line per component the program
// reads (library index, source registry, models, map backgrounds, place
// indexes, road graph, the three external programs) with its presence,
// size and date, and the history of installations, newest first. It only
// reads, and nothing missing or unreadable makes it fail.
#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/chemins/chemins.h"

namespace tarvik::app {

// Keys version, composants (categorie, nom, chemin, present, octets,
// modifie_le), historique.
nlohmann::ordered_json inventaire(const Chemins& chemins, std::string_view version);

// The size of what lies at `chemin`, links below it not followed (so a
// link cycle ends); hidden and non-UTF-8 names below it skipped. 0 when unreadable.
std::uint64_t taille_sur_disque(const std::filesystem::path& chemin);

}  // namespace tarvik::app
