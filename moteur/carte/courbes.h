// Contour lines of the relief over a rectangle of the map: a regular grid
// of at most about 361 × 361 elevations, marching squares level by level
// (saddles resolved by the cell's mean), segments joined into polylines
// through the grid edges they share.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/carte/relief.h"

namespace tarvik::carte {

// The nodes, row 0 along the north edge, column 0 along the west edge;
// NaN where no relief lies.
struct GrilleCourbes {
    double ouest = 0, nord = 0, pas_lon = 0, pas_lat = 0;
    std::uint32_t lignes = 0, colonnes = 0;
    std::vector<double> valeurs;
    double valeur(std::uint32_t r, std::uint32_t k) const { return valeurs[std::size_t{r} * colonnes + k]; }
};

// An edge of the grid: from node (r, k) east (horizontal) or south.
struct Arete {
    std::uint32_t r = 0, k = 0;
    bool verticale = false;
    bool operator==(const Arete&) const = default;
};
using Segment = std::pair<Arete, Arete>;

struct CourbeNiveau {
    double altitude_m = 0;
    bool maitresse = false;  // every fifth level
    std::vector<std::pair<double, double>> coordonnees;  // [longitude, latitude]; closed lines repeat the first
};

// The node grid of an extent, without sampling: empty values, and zero rows
// when the extent is empty or not finite.
GrilleCourbes grille_courbes(double ouest, double sud, double est, double nord);
// The same grid with every node's elevation.
GrilleCourbes echantillonner_courbes(double ouest, double sud, double est, double nord, Relief& relief);

// The segments of level L, cell by cell, row by row from the north.
std::vector<Segment> segments_niveau(const GrilleCourbes& grille, double niveau);
std::pair<double, double> point_courbe(const Arete& arete, double niveau, const GrilleCourbes& grille);

// The lines of every level e × i of the grid, levels of 0 m or less passed
// over; nothing when e < 5.
std::vector<CourbeNiveau> courbes_de_grille(const GrilleCourbes& grille, double equidistance_m);
std::vector<CourbeNiveau> calculer_courbes(double ouest, double sud, double est, double nord, double equidistance_m,
                                           Relief& relief);

nlohmann::ordered_json courbes_json(const std::vector<CourbeNiveau>& courbes);

}  // namespace tarvik::carte
