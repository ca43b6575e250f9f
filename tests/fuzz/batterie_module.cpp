// The module's battery reports as the station loop hands them over, in any
// order and on a clock that may go back: the history stays in time order
// within its 3 hours, each kept level under the one before + 3, and the
// time left, when there is one, comes from a falling trend of half an hour
// or more and stays within 14 days.
//
// Input: 5 bytes a report: the clock's move in minutes (signed 16 bits,
// little-endian), the level (255: none), a flags byte (bit 0 external
// power, bit 1 another node), and a spare byte for seconds.
#include "radio/poste/batterie_module.h"
#include "tests/fuzz/fuzz.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik::radio::poste;
    HistoriqueBatterie h;
    std::int64_t maintenant = 1'700'000'000'000;
    for (std::size_t i = 0; i + 5 <= taille; i += 5) {
        const auto minutes = static_cast<std::int16_t>(donnees[i] | (donnees[i + 1] << 8));
        maintenant = std::max<std::int64_t>(0, maintenant + minutes * 60'000 + donnees[i + 4] * 1'000);
        const std::uint8_t niveau = donnees[i + 2];
        const std::uint32_t noeud = (donnees[i + 3] & 2) ? 7 : 9;
        noter_batterie_module(h, noeud,
                              {niveau == 255 ? std::nullopt : std::optional<std::uint8_t>(niveau),
                               (donnees[i + 3] & 1) != 0},
                              static_cast<std::uint64_t>(maintenant));
        if (h.noeud != noeud) tarvik::fuzz::defaut("l'historique n'est pas celui du dernier nœud");
        for (std::size_t k = 1; k < h.releves.size(); ++k) {
            if (h.releves[k].le_ms < h.releves[k - 1].le_ms) tarvik::fuzz::defaut("relevés hors de l'ordre du temps");
            if (h.releves[k].niveau >= std::min(255u, h.releves[k - 1].niveau + 3u))
                tarvik::fuzz::defaut("une remontée de 3 points gardée");
        }
        if (!h.releves.empty() && h.releves.back().le_ms - h.releves.front().le_ms > duree_historique_batterie_ms)
            tarvik::fuzz::defaut("plus de 3 heures gardées");
        if (const auto autonomie = estimer_autonomie_module(h)) {
            if (*autonomie > autonomie_max_min) tarvik::fuzz::defaut("plus de 14 jours");
            if (h.releves.back().le_ms - h.releves.front().le_ms < duree_min_estimation_ms)
                tarvik::fuzz::defaut("une estimation sous 30 minutes");
            if (h.releves.front().niveau < std::min(255u, h.releves.back().niveau + 3u))
                tarvik::fuzz::defaut("une estimation sans baisse de 3 points");
        }
    }
    return 0;
}
