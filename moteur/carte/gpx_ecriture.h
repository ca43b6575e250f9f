// The household's map elements written as a GPX 1.1 file for other
// navigation tools: points become waypoints, lines, zones and their multi
// forms become tracks with one segment per line or ring, and the element's
// infos and notes become the description.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/foyer/elements_carte.h"

namespace tarvik::carte {

// "&", "<", ">" and the double quote as entities; the apostrophe unchanged.
std::string echapper_xml(std::string_view texte);

// Letters and numbers of any script kept in their case, every other
// character (invalid UTF-8 included) a separator; runs of separators become
// one "-" and none is left at either end. Empty when nothing is kept.
std::string slug_gpx(std::string_view nom);

// The shortest decimal text that reads back to the same double, never with
// an exponent nor a trailing ".0": 2 → "2", 1e-7 → "0.0000001".
std::string nombre_gpx(double valeur);

// The description of an element, escaped: the labelled texts of `infos`,
// its `attributs`, then the notes, joined by " | ".
std::string description_gpx(const foyer::ElementCarte& element);

// A GeoJSON position: longitude then latitude, further members ignored.
foyer::Position lire_point_geojson(const nlohmann::json& valeur);

// The track block of an already escaped name and description, one segment
// per value, each an array of positions. A position's third number is the
// point's <ele>; `heures`, beside the segments, may give each an array of
// times (or nulls) for the points' <time>.
std::string ecrire_trace_gpx(std::string_view nom, std::string_view description,
                             const std::vector<const nlohmann::json*>& segments,
                             const std::vector<const nlohmann::json*>& heures = {});

// The GPX text of one element: a waypoint block or a track block.
struct BlocGpx {
    bool point = false;
    std::string texte;
};
BlocGpx bloc_element_gpx(const foyer::ElementCarte& element);

// The whole document: every waypoint, then every track, in element order.
std::string document_gpx(const std::vector<foyer::ElementCarte>& elements);

// The file name of a selection, after what it holds: the slug of a single
// element's name (or "element"); "<first>-et-<second>" for two,
// "<first>-et-<n>-autres" for more (or "mes-elements" when the first name
// has no letter); each name's part at most 80 bytes; ".gpx" appended.
std::string nom_fichier_gpx(const std::vector<foyer::ElementCarte>& elements);

// Keeps the elements whose id is in `ids`, in the order of `elements`, and
// writes their document into `exports` (created with its parents), over a
// file of the same name; answers the file's path. Nothing kept is the
// refusal "Aucun élément à exporter."; a failing element writes nothing.
// The bytes go to "<name>.provisoire" first, so an interrupted export never
// leaves a cut file in place of an earlier one.
std::filesystem::path exporter_gpx(const std::vector<foyer::ElementCarte>& elements,
                                   const std::vector<std::int64_t>& ids, const std::filesystem::path& exports);

}  // namespace tarvik::carte
