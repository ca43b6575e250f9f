// GPX files from other navigation tools turned into map elements: one
// point per waypoint, one line per route or track segment of two points or
// more. Strict about what a GPX file is, forgiving about what it does not
// use (extensions, other namespaces). Elevations and times of points are
// kept in the geometry for a later export. Every refusal is one French
// sentence; the reader keeps nothing between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/foyer/elements_carte.h"

namespace tarvik::carte {

struct LimitesGpx {
    std::size_t octets_max;    // tested before anything else
    std::size_t points_max;    // waypoints, route and track points, at each start tag
    std::size_t elements_max;  // elements produced, after each end tag
};

// What both importers (the user's file, a file from another device) pass.
inline constexpr LimitesGpx limites_gpx{52'428'800, 500'000, 2'000};

// Texts taken into an element, in characters, as the map's sharing form
// lets a point's name and note be typed: longer ones keep that many and
// "…", so that one huge name cannot swell every listing of the map. The
// file's name (no file system holds one longer) is cut the same way.
inline constexpr std::size_t caracteres_max_nom_gpx = 200;
inline constexpr std::size_t caracteres_max_note_gpx = 400;  // each of desc and cmt
inline constexpr std::size_t caracteres_max_fichier_gpx = 255;

struct ImportGpx {
    std::vector<foyer::ElementCarte> elements;  // in the order they were completed, ids none
    std::size_t elements_coupes = 0;            // those whose name or notes were cut
};

ImportGpx importer_fichier_gpx(std::span<const std::uint8_t> octets, std::string_view nom_fichier,
                               const LimitesGpx& limites);

// The file's bytes as UTF-8: a byte-order mark first, else the encoding
// declared in the first 256 bytes (a WHATWG label), else UTF-8; malformed
// sequences become U+FFFD.
std::string decoder_texte_gpx(std::span<const std::uint8_t> octets);

// The encoding name the WHATWG table gives a label (case and surrounding
// ASCII white space ignored), or empty when it is no label.
std::string_view encodage_etiquette(std::string_view etiquette);

// An xsd:dateTime as GPX writes times ("2024-05-01T10:00:00Z", with
// fractions or an offset); the import keeps such a time as written, the
// export writes only such a time back.
bool heure_gpx(std::string_view texte);

// The line the import adds to a waypoint's notes for its elevation (already
// rounded), and whether a notes line is one: the export leaves it out once
// the elevation is written as <ele>.
std::string ligne_altitude_gpx(std::string_view metres);
bool est_ligne_altitude_gpx(std::string_view ligne);

// Every encoding name of the table, once each.
std::vector<std::string_view> encodages_connus();

}  // namespace tarvik::carte
