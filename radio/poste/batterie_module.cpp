/*
 * Keeps a history holding one uninterrupted discharge and extends its least-squares line to zero
 * to estimate the minutes left. A reading must be noted before the estimate is asked for, or the
 * estimate leaves it out.
 */
#include "radio/poste/batterie_module.h"

#include <algorithm>
#include <cmath>

namespace tarvik::radio::poste {

namespace {

// The level 3 points above, held at 255.
unsigned trois_de_plus(std::uint8_t niveau) { return std::min(255u, niveau + 3u); }

}  // namespace

void noter_batterie_module(HistoriqueBatterie& h, std::uint32_t noeud, const LectureBatterie& lecture,
                           std::uint64_t maintenant_ms) {
    const bool utilisable = lecture.niveau && !lecture.secteur;
    if (!h.releves.empty()) {
        const ReleveBatterie& dernier = h.releves.back();
        // The clock test also keeps the unsigned age computed below from wrapping.
        if (utilisable && h.noeud == noeud && maintenant_ms >= dernier.le_ms &&
            *lecture.niveau < trois_de_plus(dernier.niveau)) {
            h.releves.push_back({maintenant_ms, *lecture.niveau});
            while (maintenant_ms - h.releves.front().le_ms > duree_historique_batterie_ms) h.releves.pop_front();
            return;
        }
        h.releves.clear();
    }
    h.noeud = noeud;
    if (utilisable) h.releves.push_back({maintenant_ms, *lecture.niveau});
}

std::optional<std::uint32_t> estimer_autonomie_module(const HistoriqueBatterie& h) {
    if (h.releves.empty()) return std::nullopt;
    const ReleveBatterie& premier = h.releves.front();
    const ReleveBatterie& dernier = h.releves.back();
    if (dernier.le_ms - premier.le_ms < duree_min_estimation_ms) return std::nullopt;
    // Levels are whole percents, so a smaller fall is too coarse for a trend.
    if (premier.niveau < trois_de_plus(dernier.niveau)) return std::nullopt;

    const double n = static_cast<double>(h.releves.size());
    const auto x = [&](const ReleveBatterie& r) { return static_cast<double>(r.le_ms - premier.le_ms) / 60'000.0; };
    double sx = 0, sy = 0;
    for (const ReleveBatterie& r : h.releves) {
        sx += x(r);
        sy += r.niveau;
    }
    const double mx = sx / n, my = sy / n;
    double sxy = 0, sxx = 0;
    for (const ReleveBatterie& r : h.releves) {
        sxy += (x(r) - mx) * (r.niveau - my);
        sxx += (x(r) - mx) * (x(r) - mx);
    }
    // The readings span at least 30 minutes here, so sxx is above zero.
    const double pente = sxy / sxx;
    if (!std::isfinite(pente) || !(pente < 0)) return std::nullopt;
    // Starts from the line's level at the last reading, not the reading itself: 80 then 77 an hour
    // later gives a slope of -0.05 and 1540 minutes.
    const double niveau = std::max(0.0, my + (x(dernier) - mx) * pente);
    const double minutes = -niveau / pente;
    if (!(minutes <= autonomie_max_min)) return std::nullopt;
    return static_cast<std::uint32_t>(std::lround(minutes));
}

}  // namespace tarvik::radio::poste
