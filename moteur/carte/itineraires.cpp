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

void arreter_service_itineraires(EtatItineraires& etat) {
    std::unique_ptr<ServiceItineraires> partant;
    {
        const std::lock_guard verrou(etat.service_verrou);
        partant = std::move(etat.service);
    }
    // Stopped outside the lock: ending a process may take a while.
    partant.reset();
}

}  // namespace tarvik::carte
