/*
 * Keeps the latest device and module fixes, and chooses the current position among the stored
 * fixes and the fixed ones. Both recording functions date a fix from the shared clock and write
 * its slot under the positions' lock; position_du_poste reads the slots under the same lock and
 * returns a copy. The clock is read before the lock is taken, so a stored fix can be slightly
 * newer than the reader's "now", which age_ms counts as age zero. The JSON functions work on such
 * copies and take no lock.
 */
#include "app/carte/position.h"

#include <algorithm>
#include <cmath>

#include "app/carte/gps.h"
#include "app/parametres/parametres.h"

namespace tarvik::app {

namespace {

// A clock set before 1970 counts as 0, so stored times are not negative.
std::int64_t maintenant_positions(const PositionsConnues& positions) {
    return std::max<std::int64_t>(positions.horloge.maintenant_ms(), 0);
}

std::int64_t age_ms(const PositionRelevee& p, std::int64_t maintenant) {
    return p.le_ms >= maintenant ? 0 : maintenant - p.le_ms;
}

const char* nom_source(SourcePosition s) {
    switch (s) {
        case SourcePosition::gps: return "gps";
        case SourcePosition::appareil: return "appareil";
        case SourcePosition::module: return "module";
        case SourcePosition::manuelle: return "manuelle";
        case SourcePosition::lieu: return "lieu";
    }
    // Reached only by a value outside the enumeration.
    return "gps";
}

template <class T>
nlohmann::ordered_json ou_null(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// NaN, infinite and negative values become none, so the fix is kept without that detail.
std::optional<double> present_si_positif(std::optional<double> v) {
    if (v && std::isfinite(*v) && *v >= 0) return v;
    return std::nullopt;
}

}  // namespace

nlohmann::ordered_json position_json(const PositionRelevee& p) {
    nlohmann::ordered_json j;
    j["latitude"] = p.latitude;
    j["longitude"] = p.longitude;
    j["altitude_m"] = ou_null(p.altitude);
    // Clamped before the cast, since -1 would turn into a huge unsigned number.
    j["le_ms"] = static_cast<std::uint64_t>(std::max<std::int64_t>(p.le_ms, 0));
    j["source"] = nom_source(p.source);
    j["satellites"] = ou_null(p.satellites);
    j["precision_m"] = ou_null(p.precision);
    j["vitesse_ms"] = ou_null(p.vitesse);
    j["cap_deg"] = ou_null(p.cap);
    return j;
}

nlohmann::ordered_json position_json(const std::optional<PositionRelevee>& p) {
    return p ? position_json(*p) : nlohmann::ordered_json(nullptr);
}

// The reader must be joined before `lecteur` is destroyed: destroying a joinable std::thread ends
// the program.
Localisation::~Localisation() { arreter_lecture_gps(*this); }

// `lieu` stays empty here; a caller that wants the home as last resort fills it in.
PositionFixe position_fixe(const Parametres& parametres) {
    return {parametres.messagerie.latitude, parametres.messagerie.longitude};
}

std::optional<PositionRelevee> position_du_poste(PositionsConnues& positions, const PositionFixe& fixe) {
    const std::int64_t maintenant = maintenant_positions(positions);
    // The limits are inclusive: a fix exactly 30,000 ms old still passes the first test.
    auto recente = [&](const std::optional<PositionRelevee>& p, std::int64_t age_max) {
        return p && age_ms(*p, maintenant) <= age_max;
    };
    {
        std::lock_guard verrou(positions.verrou);
        if (recente(positions.gps_point, 30'000)) return positions.gps_point;
        if (recente(positions.appareil_point, 120'000)) return positions.appareil_point;
        if (recente(positions.module_point, 1'800'000)) return positions.module_point;
        // The device is tried a second time with a longer limit. With a device fix 10 minutes old,
        // a module fix of 20 minutes wins above, but one of 40 minutes is too old and the device
        // fix is returned here.
        if (recente(positions.appareil_point, 900'000)) return positions.appareil_point;
    }
    if (fixe.latitude && fixe.longitude)
        return PositionRelevee{
            .latitude = *fixe.latitude, .longitude = *fixe.longitude, .source = SourcePosition::manuelle};
    if (fixe.lieu)
        return PositionRelevee{.latitude = fixe.lieu->first, .longitude = fixe.lieu->second, .source = SourcePosition::lieu};
    return std::nullopt;
}

double distance_grand_cercle_m(double lat1, double lon1, double lat2, double lon2) {
    constexpr double rad = 0.017453292519943295;
    const double dlat = (lat2 - lat1) * rad, dlon = (lon2 - lon1) * rad;
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dlon / 2) * std::sin(dlon / 2);
    // Rounding can push h just above 1, where asin would give NaN. One degree of latitude gives
    // about 111,195 m.
    return 12742017.6 * std::asin(std::sqrt(std::min(h, 1.0)));
}

bool enregistrer_position_appareil(PositionsConnues& positions, const FixAppareil& fix) {
    // The finite tests are needed because every comparison with NaN is false and would let it
    // through the range tests.
    if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude) || std::abs(fix.latitude) > 90 ||
        std::abs(fix.longitude) > 180)
        return false;
    PositionRelevee nouvelle{.latitude = fix.latitude,
                             .longitude = fix.longitude,
                             .altitude = fix.altitude && std::isfinite(*fix.altitude) ? fix.altitude : std::nullopt,
                             .source = SourcePosition::appareil,
                             .satellites = fix.satellites,
                             .precision = present_si_positif(fix.precision),
                             .vitesse = present_si_positif(fix.vitesse),
                             .cap = std::nullopt};
    if (fix.cap && std::isfinite(*fix.cap)) {
        // 370 becomes 10, and -90 becomes 270 after the next line.
        double cap = std::fmod(*fix.cap, 360.0);
        if (cap < 0) cap += 360.0;
        // A tiny negative course rounds up to 360 once 360 is added, and
        // fmod keeps the sign of a negative zero.
        if (cap >= 360.0 || cap == 0) cap = 0;
        nouvelle.cap = cap;
    }

    const std::int64_t maintenant = maintenant_positions(positions);
    // Held from the comparison to the store, so that two reports at once cannot both be judged
    // against the same old fix.
    std::lock_guard verrou(positions.verrou);
    if (const auto& ancienne = positions.appareil_point) {
        const std::int64_t age = age_ms(*ancienne, maintenant);
        if (age <= 120'000) {
            // A fix good to 500 m does not displace one good to 30 m; when either precision is
            // unknown this test does not apply.
            if (nouvelle.precision && *nouvelle.precision > 120 && ancienne->precision && *ancienne->precision <= 120)
                return false;
            if (age < 15'000) {
                const double d = distance_grand_cercle_m(ancienne->latitude, ancienne->longitude, nouvelle.latitude,
                                                         nouvelle.longitude);
                // The floor of 0.05 s avoids dividing by zero when both fixes carry the same time.
                const double v = d / std::max(static_cast<double>(age) / 1000.0, 0.05);
                // Both limits must be passed: 600 m in 4 s is 150 m/s and a jump, while 50 m of
                // scatter within 0.1 s is not, despite its 500 m/s.
                const bool saut = d > 80 && v > 120;
                // A much more precise fix may correct a coarse one by a jump.
                const bool plus_precise =
                    nouvelle.precision && ancienne->precision && *nouvelle.precision < *ancienne->precision / 2;
                // From 200 m to 50 m of precision a jump is accepted as a correction; from 30 m to
                // 10 m it is refused, the old fix being good already.
                if (plus_precise ? saut && *ancienne->precision <= 40 : saut) return false;
            }
        }
    }
    // Only an accepted fix renews the time. A refused one leaves the stored fix ageing, so a real
    // move is no longer held back by the jump test once 15 s have passed.
    nouvelle.le_ms = maintenant;
    positions.appareil_point = nouvelle;
    return true;
}

void noter_position_module(PositionsConnues& positions, std::uint32_t temps_s, double latitude, double longitude,
                           std::optional<double> altitude) {
    const std::int64_t maintenant = maintenant_positions(positions);
    // Widened before multiplying: present-day seconds times 1000 do not fit in 32 bits.
    const std::int64_t temps_ms = static_cast<std::int64_t>(temps_s) * 1000;
    const std::int64_t le_ms = temps_s != 0 && temps_ms < maintenant ? temps_ms : maintenant;
    std::lock_guard verrou(positions.verrou);
    // An equal time replaces the stored fix. One stored without a module time carries the clock's,
    // so a later report with an earlier time of its own is dropped.
    if (positions.module_point && le_ms < positions.module_point->le_ms) return;
    positions.module_point = PositionRelevee{
        .latitude = latitude, .longitude = longitude, .altitude = altitude, .le_ms = le_ms, .source = SourcePosition::module};
}

}  // namespace tarvik::app
