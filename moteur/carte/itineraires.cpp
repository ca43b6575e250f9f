// Finding the installed road graph.
#include "moteur/carte/itineraires.h"

#include <array>
#include <system_error>

namespace tarvik::carte {

std::optional<fs::path> dossier_tuiles_itineraires(const fs::path& donnees) {
    static constexpr std::array<const char*, 3> dossiers = {
        "carte/itineraires/reseau/tuiles",
        "carte/itineraires/france/tuiles",
        "carte/itineraires/essai-corse/tuiles",
    };
    for (const char* relatif : dossiers) {
        const fs::path tuiles = donnees / relatif;
        std::error_code ec;
        if (fs::is_directory(tuiles, ec) && fs::is_regular_file(tuiles.parent_path() / "valhalla.json", ec))
            return tuiles;
    }
    return std::nullopt;
}

}  // namespace tarvik::carte
