/*
 * Turns a list of stations into one record for each pair whose whole profile lies on known relief.
 * The pair's great-circle distance fixes the number of segments, a single reader supplies the
 * elevation at each step, and the resulting loss is subtracted from the budget held by the
 * assumptions. Those assumptions have to come from hypotheses_radio first, because sensitivity and
 * antenna height start at zero in a bare struct. Positions are longitude first here, whereas the
 * relief reader takes latitude first.
 */
#include "moteur/carte/liaisons.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "moteur/carte/propagation.h"
#include "moteur/commun/erreur.h"

namespace tarvik::carte {

namespace {

constexpr double radians_par_degre = 0.017453292519943295;

// Noise floor -174 + 10 log10(bandwidth) + a 6 dB noise figure, plus the
// demodulator's signal-to-noise limit.
constexpr double bruit_250_khz = -114.02059991327963, bruit_125_khz = -117.03089986991944;

double sensibilite(std::string_view prereglage) {
    if (prereglage == "medium-fast") return bruit_250_khz + -12.5;
    if (prereglage == "long-slow") return bruit_125_khz + -20.0;
    // Any unlisted text lands here: -114.02 - 17.5 = -131.52 dBm, which with 22 dBm of power
    // leaves a budget of 153.52 dB.
    return bruit_250_khz + -17.5;
}

// Longitude difference the short way round, in (-180, 180].
double ecart_longitude(double de, double vers) {
    // From 179 to -179 the raw difference of -358 becomes +2. The remainder can be exactly -180,
    // which the next line turns into +180.
    double d = std::remainder(vers - de, 360.0);
    if (d <= -180) d += 360;
    return d;
}

}  // namespace

double longitude_ramenee(double lon) {
    // The upper bound is excluded because cells are named by their floor: 180 itself has to read
    // as -180, the western edge of a cell.
    if (lon >= 180) return lon - 360;
    if (lon < -180) return lon + 360;
    return lon;
}

HypothesesRadio hypotheses_radio(std::string_view prereglage, double hauteur_m) {
    HypothesesRadio h;
    h.prereglage = std::string(prereglage);
    h.sensibilite_dbm = sensibilite(prereglage);
    // The lower bound also keeps the heights positive for the logarithm in the plane-earth loss.
    h.hauteur_antenne_m = std::clamp(hauteur_m, 0.5, 100.0);
    return h;
}

nlohmann::ordered_json hypotheses_json(const HypothesesRadio& h) {
    nlohmann::ordered_json j;
    j["prereglage"] = h.prereglage;
    j["frequence_mhz"] = h.frequence_mhz;
    j["puissance_dbm"] = h.puissance_dbm;
    j["sensibilite_dbm"] = h.sensibilite_dbm;
    j["hauteur_antenne_m"] = h.hauteur_antenne_m;
    return j;
}

double distance_haversine(PositionCarte a, PositionCarte b) {
    const double lat1 = a.second * radians_par_degre, lat2 = b.second * radians_par_degre;
    // The longitude difference needs no folding: a full turn only flips the sign of this sine, and
    // it is squared below.
    const double s_lat = std::sin((lat2 - lat1) / 2), s_lon = std::sin((b.first - a.first) * radians_par_degre / 2);
    const double h = s_lat * s_lat + std::cos(lat1) * std::cos(lat2) * s_lon * s_lon;
    // Rounding can push h just above 1 for nearly opposite points, where asin would give NaN.
    return 12742017.6 * std::asin(std::sqrt(std::min(h, 1.0)));
}

std::uint32_t segments_liaison(double distance_m) {
    // 1000 m gives 34 segments of about 29.4 m. Stations at one spot still get 2, hence one inside
    // sample, and beyond 120 km the segments grow longer than 30 m.
    return static_cast<std::uint32_t>(std::clamp(std::ceil(distance_m / 30), 2.0, 4000.0));
}

std::vector<LiaisonRadio> calculer_liaisons(const std::vector<PositionCarte>& postes, const HypothesesRadio& h,
                                            Relief& relief) {
    if (postes.size() > postes_max_liaisons)
        throw Erreur("Trop de postes pour les liaisons radio : " + std::to_string(postes_max_liaisons) + " au plus.");
    std::vector<LiaisonRadio> liaisons;
    LecteurRelief lecteur(relief);
    std::vector<double> profil;
    // 4000 segments need 4001 samples, so the buffer shared by the pairs never has to grow.
    profil.reserve(4001);
    for (std::size_t i = 0; i < postes.size(); ++i)
        for (std::size_t j = i + 1; j < postes.size(); ++j) {
            const double lon_i = postes[i].first, lat_i = postes[i].second;
            const double d = distance_haversine(postes[i], postes[j]);
            const std::uint32_t n = segments_liaison(d);
            const double d_lat = postes[j].second - lat_i, d_lon = ecart_longitude(lon_i, postes[j].first);
            const auto point = [&](std::uint32_t k) {
                // Samples are evenly spaced in degrees, not along the great circle; k = 0 and k =
                // n fall on the two stations.
                const double t = static_cast<double>(k) / n;
                return PositionCarte{longitude_ramenee(lon_i + d_lon * t), lat_i + d_lat * t};
            };
            profil.clear();
            for (std::uint32_t k = 0; k <= n; ++k) {
                const auto [lon, lat] = point(k);
                const auto z = lecteur.altitude(lat, lon);
                if (!z) break;
                profil.push_back(*z);
            }
            // The break above leaves fewer than n + 1 samples, and a partial profile must not be
            // judged as if it were the whole path.
            if (profil.size() != std::size_t{n} + 1) continue;
            // Stations at the same place give d = 0, and a zero spacing would make
            // affaiblissement_sommes return a loss of 0 dB.
            const double pas = std::max(d / n, 0.1);
            const auto perte = affaiblissement_profil(profil, pas, h.frequence_mhz, h.hauteur_antenne_m);
            LiaisonRadio l{.de = static_cast<std::uint32_t>(i), .vers = static_cast<std::uint32_t>(j),
                           .distance_km = d / 1000, .marge_db = h.budget_db() - perte.perte_db};
            if (perte.obstacle) {
                // The obstacle is an index into the profile, so it also serves as k for point():
                // sample 10 of 40 on a 1200 m link lies 0.3 km from station de.
                const auto m = static_cast<std::uint32_t>(*perte.obstacle);
                l.obstacle = ObstacleLiaison{.position = point(m), .altitude_m = std::round(profil[m]),
                                             .distance_km = d * m / n / 1000};
            }
            liaisons.push_back(l);
        }
    return liaisons;
}

nlohmann::ordered_json liaisons_json(const std::vector<LiaisonRadio>& liaisons) {
    auto liste = nlohmann::ordered_json::array();
    for (const auto& l : liaisons) {
        nlohmann::ordered_json j;
        j["de"] = l.de;
        j["vers"] = l.vers;
        j["distance_km"] = l.distance_km;
        j["marge_db"] = l.marge_db;
        if (l.obstacle) {
            nlohmann::ordered_json o;
            o["position"] = {l.obstacle->position.first, l.obstacle->position.second};
            o["altitude_m"] = l.obstacle->altitude_m;
            o["distance_km"] = l.obstacle->distance_km;
            j["obstacle"] = std::move(o);
        } else {
            // The key is written even without an obstacle, so every entry has the same shape.
            j["obstacle"] = nullptr;
        }
        liste.push_back(std::move(j));
    }
    return liste;
}

}  // namespace tarvik::carte
