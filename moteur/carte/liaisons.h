// Radio links between stations on the map: the radio assumptions of the
// planning tools, and for every pair of stations the margin left by the
// link budget once the path loss over the relief between them is paid, with
// the main obstacle when the terrain cuts the line of sight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/carte/relief.h"

namespace tarvik::carte {

// The same frequency and power for every territory: the budget does not
// follow the module's region.
struct HypothesesRadio {
    std::string prereglage;
    double frequence_mhz = 869.525;
    double puissance_dbm = 22.0;
    double sensibilite_dbm = 0;
    double hauteur_antenne_m = 0;
    double budget_db() const { return puissance_dbm - sensibilite_dbm; }
};

// Sensitivity by exact preset name ("long-fast" for any other text), the
// antenna height brought into 0.5 ..= 100 m.
HypothesesRadio hypotheses_radio(std::string_view prereglage, double hauteur_m);
nlohmann::ordered_json hypotheses_json(const HypothesesRadio& h);

using PositionCarte = std::pair<double, double>;  // [longitude, latitude], degrees

struct ObstacleLiaison {
    PositionCarte position;
    double altitude_m = 0;
    double distance_km = 0;
};

struct LiaisonRadio {
    std::uint32_t de = 0, vers = 0;
    double distance_km = 0;
    double marge_db = 0;
    std::optional<ObstacleLiaison> obstacle;
};

// Back into [-180, 180) for the tile lookup, after a path or a radial
// crossed the 180° meridian (at most one turn out).
double longitude_ramenee(double lon);

// Great-circle distance in metres on a sphere of radius 6 371 008.8 m.
double distance_haversine(PositionCarte a, PositionCarte b);
// Segments of a link's profile: ceil(d / 30) within 2 ..= 4000.
std::uint32_t segments_liaison(double distance_m);

// The pairs grow as the square of the stations: a bound, as on the other
// lists the map's radio commands take.
inline constexpr std::size_t postes_max_liaisons = 32;

// Pairs (0,1), (0,2) … (1,2) …; a pair with any sample of its profile
// outside the relief is left out. More than postes_max_liaisons stations:
// "Trop de postes pour les liaisons radio : 32 au plus.", nothing computed.
std::vector<LiaisonRadio> calculer_liaisons(const std::vector<PositionCarte>& postes, const HypothesesRadio& h,
                                            Relief& relief);

nlohmann::ordered_json liaisons_json(const std::vector<LiaisonRadio>& liaisons);

}  // namespace tarvik::carte
