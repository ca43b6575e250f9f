/*
 * Opens the hazard database under the data folder and wraps it in a lookup by longitude and
 * latitude, with a missing file or an Erreur turned into an empty answer.
 */
#include "moteur/preparation/aleas_us.h"

#include <memory>
#include <system_error>

#include "moteur/commun/erreur.h"

namespace tarvik::preparation {

std::optional<RechercheInondation> ouvrir_aleas_us(const std::filesystem::path& donnees) {
    const auto chemin = donnees / "carte" / "aleas-us.sqlite";
    // With the error_code form, a path that cannot be examined counts as missing instead of
    // throwing.
    std::error_code erreur;
    if (!std::filesystem::is_regular_file(chemin, erreur)) return std::nullopt;
    auto bases = std::make_shared<BasesZonesInondables>();
    try {
        bases->push_back(ouvrir_base_zones_inondables(chemin));
    } catch (const Erreur&) {
        return std::nullopt;
    }
    // The lookup shares ownership of the opened base, which therefore outlives this call.
    return RechercheInondation([bases](double lon, double lat) -> std::optional<std::vector<ZoneInondable>> {
        try {
            return zones_inondables_au_point(*bases, lon, lat);
        } catch (const Erreur&) {
            return std::nullopt;
        }
    });
}

}  // namespace tarvik::preparation
