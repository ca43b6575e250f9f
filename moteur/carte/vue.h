// What can be seen from a point: radials cast in every direction over the
// relief, each keeping the steepest sight line met so far (with the drop of
// the curved Earth, lessened by refraction), then resampled onto a square
// latitude-longitude grid for the map.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/carte/relief.h"

namespace tarvik::carte {

// The ground drops by d² / this many metres below the eye's horizontal
// plane: twice an effective Earth radius of 7/6 × 6 371 008.8 m.
inline constexpr double diviseur_courbure = 14865687.2;
// Degrees of latitude per metre of ground.
inline constexpr double degres_par_metre = 8.993203637245379e-6;

struct ParametresVue {
    double rayon_m = 0;   // 500 ..= 30000
    double oeil_m = 0;    // eye height above the ground, 0 ..= 200
    double pas_m = 0;     // step along a radial
    std::uint32_t rayons = 0;      // number of radials
    std::uint32_t echantillons = 0;  // samples beyond the observer on each radial
    double cellule_m = 0;  // side of a grid cell
    std::uint32_t cote = 0;  // cells per row and per column
};
ParametresVue parametres_vue(double hauteur_m, double rayon_km);

struct VueDepuisPoint {
    double ouest = 0, nord = 0;  // the grid's north-west corner, degrees
    double pas_lon = 0, pas_lat = 0;
    std::uint32_t largeur = 0, hauteur = 0;
    std::vector<std::int8_t> vues;  // row by row from the north: 1 seen, 0 hidden, -128 no data
    double altitude_observateur_m = 0;
    double part_vue = 0;
};

// The whole computation; throws "Pas de relief installé à cet endroit."
// when the point has no elevation.
VueDepuisPoint calculer_vue(double longitude, double latitude, double hauteur_m, double hauteur_cible_m,
                            double rayon_km, Relief& relief);

// Fills the sequences of radials premier, premier + 1 … (sorties holds
// echantillons + 1 entries per radial): 1 seen, 0 hidden, -1 no elevation.
void rayons_vue(Relief& relief, std::uint32_t premier, std::span<std::int8_t> sorties, std::uint32_t rayons,
                std::uint32_t echantillons, double pas_m, double longitude, double latitude, double hauteur_cible_m,
                double altitude_oeil);

nlohmann::ordered_json vue_json(const VueDepuisPoint& vue);

}  // namespace tarvik::carte
