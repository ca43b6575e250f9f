#include "app/carte/position.h"

namespace tarvik::app {

std::optional<PositionRelevee> position_du_poste(Localisation& etat, const PositionFixe& fixe,
                                                 const Horloge& horloge) {
    const std::int64_t maintenant = std::max<std::int64_t>(horloge.maintenant_ms(), 0);
    auto recente = [&](const std::optional<PositionRelevee>& p, std::int64_t age_max) {
        return p && (p->le_ms >= maintenant || maintenant - p->le_ms <= age_max);
    };
    {
        std::lock_guard verrou(etat.verrou);
        if (recente(etat.gps, 30'000)) return etat.gps;
        if (recente(etat.appareil, 120'000)) return etat.appareil;
        if (recente(etat.module, 1'800'000)) return etat.module;
        if (recente(etat.appareil, 900'000)) return etat.appareil;
    }
    if (fixe.latitude && fixe.longitude)
        return PositionRelevee{
            .latitude = *fixe.latitude, .longitude = *fixe.longitude, .source = SourcePosition::manuelle};
    return std::nullopt;
}

}  // namespace tarvik::app
