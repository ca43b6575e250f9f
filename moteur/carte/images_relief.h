// The map's elevation images: one 256 × 256 web-map tile (zoom, column,
// row) as a PNG whose pixels carry the ground elevation in the Terrarium
// colours (h = red × 256 + green + blue / 256 - 32768), served to the map
// view under the `relief` scheme for zooms 10 to 12.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moteur/carte/relief.h"

namespace tarvik::carte {

struct TuileCarte {
    std::uint32_t z = 0, x = 0, y = 0;
};

// "z/x/y" with any leading and trailing "/" and any trailing ".png" on y;
// each number unsigned decimal (an optional "+"), 10 ≤ z ≤ 12, x and y
// below 2^z. Nothing for anything else.
std::optional<TuileCarte> lire_chemin_tuile_relief(std::string_view chemin);

// The Terrarium colour of an elevation (none: drawn as 0 m).
std::array<std::uint8_t, 3> couleur_terrarium(std::optional<double> hauteur);

// The 256 × 256 × 3 bytes of the tile, northern row first; nothing when
// not one pixel has an elevation (a sea tile counts, as 0 m).
std::optional<std::vector<std::uint8_t>> pixels_tuile_relief(LecteurRelief& lecteur, const TuileCarte& tuile);

// An 8-bit RGB PNG of `pixels` (rows of 3 × largeur bytes): the header,
// one image-data chunk and the end chunk, nothing else.
std::vector<std::uint8_t> encoder_png_rgb(const std::vector<std::uint8_t>& pixels, std::uint32_t largeur,
                                          std::uint32_t hauteur);

struct ReponseRelief {
    int statut = 404;
    std::vector<std::pair<std::string, std::string>> entetes;
    std::vector<std::uint8_t> corps;
};

// The answer to a request for `chemin` (the address's path, without its
// query): 200 with the PNG, else 404 with an empty body. Both carry
// Access-Control-Allow-Origin, the image its type after it.
ReponseRelief tuile_relief_png(std::string_view chemin, Relief& relief);
ReponseRelief reponse_relief_absente();

}  // namespace tarvik::carte
