// What the rest of the program needs of routing so far: its shared state's
// paths and where the installed road graph lies.
#pragma once

#include <filesystem>
#include <optional>

namespace tarvik::carte {

namespace fs = std::filesystem;

struct EtatItineraires {
    fs::path racine;   // the data root (routing server program under outils/)
    fs::path donnees;  // the data folder (road graph under carte/itineraires/)
};

// The first of the known tile folders that is a folder with a regular file
// "valhalla.json" beside it; nothing when none is installed.
std::optional<fs::path> dossier_tuiles_itineraires(const fs::path& donnees);

}  // namespace tarvik::carte
