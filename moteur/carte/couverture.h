// Radio coverage around stations: radials cast from each station, the link
// margin at every step along each one over the relief, then a regular
// latitude-longitude grid over the stations holding in each cell the best
// margin any station offers there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/carte/liaisons.h"
#include "moteur/carte/relief.h"

namespace tarvik::carte {

struct ParametresCouverture {
    double rayon_m = 0;            // 1000 ..= 60000
    double pas_m = 0;              // step along a radial
    std::uint32_t rayons = 0;      // N, 180 ..= 943
    std::uint32_t echantillons = 0;  // steps beyond the station on each radial
};
ParametresCouverture parametres_couverture(double rayon_km);

// The margins of one station: `rayons` radials of echantillons + 1 values,
// radial after radial; index 0 (the station) holds the largest float, a
// point without relief NaN.
struct RayonsPoste {
    double longitude = 0, latitude = 0, pas_m = 0;
    std::uint32_t rayons = 0, echantillons = 0;
    std::vector<float> marges;
    float marge(std::uint32_t rayon, std::uint32_t k) const {
        return marges[std::size_t{rayon} * (echantillons + 1) + k];
    }
};

struct CouvertureRadio {
    double ouest = 0, nord = 0, pas_lon = 0, pas_lat = 0;
    std::uint32_t largeur = 0, hauteur = 0;
    std::vector<std::int8_t> marges;  // row by row from the north; -128 no estimate
    HypothesesRadio hypotheses;
    std::uint32_t postes_ignores = 0;
};

// A cell's byte: the margin rounded (halves away from zero) and clamped to
// -127 ..= 127; -128 for NaN, no estimate.
std::int8_t octet_marge(double marge_db);

// Fills `sorties` for the radials premier, premier + 1 … (echantillons + 1
// values each): each radial's elevations are read once, then every prefix
// of its profile is evaluated.
void marges_rayons(Relief& relief, std::uint32_t premier, std::span<float> sorties, PositionCarte poste,
                   std::uint32_t echantillons, double pas_m, std::uint32_t rayons, double frequence_mhz,
                   double hauteur_m, double budget_db);

// One station's radials, spread over min(processors online, N) threads;
// nothing when the station itself has no relief.
std::optional<RayonsPoste> rayons_poste(PositionCarte poste, const ParametresCouverture& p, const HypothesesRadio& h,
                                        Relief& relief);

// Throws "Aucun poste positionné." for no station, and a sentence telling to
// install the region's relief when no station has relief under it.
CouvertureRadio calculer_couverture(const std::vector<PositionCarte>& postes, double rayon_km, const HypothesesRadio& h,
                                    Relief& relief);

nlohmann::ordered_json couverture_json(const CouvertureRadio& c);

}  // namespace tarvik::carte
