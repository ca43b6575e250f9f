// The area reachable from a point within some minutes on foot, by bicycle
// or by car, as the routing server's isochrone; and what routes share with
// it: the travel profiles' costings and the outlines of the zones to avoid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/carte/anneaux.h"
#include "moteur/carte/itineraires.h"

namespace tarvik::carte {

// "pedestrian", "bicycle", "auto" for "pied", "velo", "voiture"; nothing
// for any other profile ("hors-piste" included: it has no costing).
std::optional<std::string> costing_du_profil(std::string_view profil);

// The value of "exclude_polygons": each polygon of at least 3 points as
// [longitude, latitude] pairs (a non-finite number as null), its ring
// closed with its first point when it ends elsewhere.
nlohmann::json polygones_a_eviter(const std::vector<std::vector<Point>>& polygones);

// The isochrone request for that point, costing and time.
nlohmann::json requete_isochrone(const Point& point, const std::string& costing, std::uint32_t minutes,
                                 const std::vector<std::vector<Point>>& eviter);

// The geometry of the answer's first feature as compact JSON text (keys
// sorted, whole numbers kept whole), else "Aucune zone calculée depuis ce point.".
std::string geometrie_zone(const nlohmann::json& reponse);

// The whole computation: the profile, the zones' consistency, the request.
std::string calculer_zone_atteignable(EtatItineraires& etat, const Point& point, std::string_view profil,
                                      std::uint32_t minutes, const std::vector<std::vector<Point>>& eviter);

}  // namespace tarvik::carte
