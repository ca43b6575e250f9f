// What the rest of the program needs of the elevation tiles so far: their
// folder and whether any tile is installed.
#pragma once

#include <filesystem>

namespace tarvik::carte {

namespace fs = std::filesystem;

struct Relief {
    fs::path dossier;  // "carte/relief" under the data folder
};

// True when a sub-folder of `dossier` holds a file named "*.hgt" (exact
// lower case); tiles lie one level down, as N46/N46E002.hgt. A missing or
// unreadable folder is false.
bool contient_relief_hgt(const fs::path& dossier);

}  // namespace tarvik::carte
