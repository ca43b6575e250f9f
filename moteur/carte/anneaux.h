// Outline rings stored as encoded polylines (precision one millionth of a
// degree), as the flood-zone and council outlines of the map packs hold
// them, and the even-odd test of a point against them.
#pragma once

#include <string_view>
#include <vector>

namespace tarvik::carte {

struct Point {
    double lon = 0;
    double lat = 0;
};
using Anneau = std::vector<Point>;

// One encoded polyline (latitude then longitude differences, each divided
// by `diviseur`: 1e6 for six decimals, 1e5 for five). A trailing latitude
// without its longitude is dropped; a value too long to be a coordinate
// ends the line where it starts.
Anneau decoder_polyligne(std::string_view texte, double diviseur = 1e6);

// Rings separated by single spaces (an empty piece is an empty ring). A
// trailing latitude without its longitude is dropped; a value too long to
// be a coordinate ends its ring where it starts.
std::vector<Anneau> lire_anneaux(std::string_view texte);

// Crossing parity of a ray towards increasing longitude over every closed
// ring of at least three points: a point in a hole is outside.
bool anneaux_contiennent(const std::vector<Anneau>& anneaux, double lon, double lat);

}  // namespace tarvik::carte
