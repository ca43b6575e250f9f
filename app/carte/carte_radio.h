// The user's map elements on the household's radio map: an element turned
// into a shared point, route or zone within the radio's limits (routes and
// zones simplified when they have too many points), and a shared object
// withdrawn. Coordinates on the radio map are signed 32-bit integers of
// 1e-7 degree, latitude first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/carte/poste_carte.h"
#include "moteur/foyer/elements_carte.h"

namespace tarvik::app {

inline constexpr std::size_t points_max_trajet_radio = 25;
inline constexpr std::size_t sommets_max_zone_dessinee = 40;
inline constexpr std::size_t sommets_min_zone_radio = 3;
inline constexpr std::size_t sommets_max_zone_radio = 200;
inline constexpr std::size_t caracteres_max_nom_radio = 60;

// (x, y) = (longitude, latitude) in degrees.
using PointPlan = std::array<double, 2>;

// A route as an element's `trajet` carries it: [longitude, latitude] points
// and one profile per leg.
struct Trajet {
    std::vector<PointPlan> points;
    std::vector<std::string> profils;
};

// Ramer-Douglas-Peucker from a tolerance of 0.00001 degree, multiplied by
// 1.5 until at most `maximum` points are kept; ends always kept.
std::vector<PointPlan> simplifier_trace(const std::vector<PointPlan>& points, std::size_t maximum);

// A JSON array of coordinates, each an array whose first two members are
// numbers; "liste de coordonnées attendue" or "coordonnée invalide : {}".
std::vector<PointPlan> lire_liste_coordonnees(const nlohmann::json& valeur);

// The object form or the array form in member order; unknown members are
// ignored, a missing or mistyped required one is an error. The details'
// array form is read as the object of its members in order.
Trajet lire_trajet(const nlohmann::json& valeur);
AttributsObjet lire_attributs_objet(const nlohmann::json& valeur);

// Degrees in range (|latitude| <= 90, |longitude| <= 180, both finite),
// else "Coordonnées hors limites : {latitude}, {longitude}".
void verifier_coordonnees(double latitude, double longitude);
// The trimmed name cut to 60 characters and "…"; empty: "Donnez un nom au
// point ou à la zone.".
std::string nom_radio(std::string_view nom);

// Checks a zone (3 to 200 vertices, (latitude, longitude) in degrees, each
// in range, a name) and stores it; answers its identifier.
std::uint64_t verifier_geometrie_partagee(PosteCarte& poste, std::string_view nom, std::string_view categorie,
                                          const std::vector<std::array<double, 2>>& sommets,
                                          std::optional<std::uint64_t> remplace);

// Publishes the element as a point, a route or a zone in place of its
// former copy (its `objet_radio`, when that reads as an identifier) and
// answers the new copy's identifier.
std::uint64_t objet_radio_depuis_element(PosteCarte& poste, const foyer::ElementCarte& element);

// Withdraws a published object; "Point ou zone introuvable." when the
// store does not hold it.
void retirer_objet_carte(PosteCarte& poste, std::uint64_t identifiant);

}  // namespace tarvik::app
