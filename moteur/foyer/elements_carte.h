// The user's map elements (points, zones, routes) kept in `elements_carte`:
// the shared record read by the map, the family plan, the crisis plans and
// the radio, its JSON form, the readers, the writer and the delete
// that takes the element's spot data with it. The caller holds EtatFoyer's lock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"

namespace tarvik::foyer {

struct ElementCarte {
    std::optional<std::int64_t> id;  // none: not stored yet
    std::string genre;               // "point", "zone" or "trace"
    std::string nom;
    std::string notes;
    std::string couleur = "#d9480f";
    std::string geometrie;  // a GeoJSON geometry, as text
    std::string categorie;
    std::optional<std::string> trajet;
    std::optional<std::string> objet_radio;
    std::optional<std::string> lieu;
    std::optional<std::string> infos;
};

// The 11 keys in the column order; absent optional texts are null.
nlohmann::ordered_json element_carte_json(const ElementCarte& element);
// Reads a record sent by the interface or a peer: `genre`, `nom` and
// `geometrie` required, the others optional (null or absent: the default).
// A field of the wrong type is refused naming the field.
ElementCarte element_carte_depuis_json(const nlohmann::json& objet);

// Every element, in ascending id, as stored (nothing parsed).
std::vector<ElementCarte> lire_elements_carte(base::Connexion& connexion);
// The element with that id, or "élément de carte {id} introuvable".
ElementCarte lire_element_carte(base::Connexion& connexion, std::int64_t id);
Erreur element_carte_introuvable(std::int64_t id);

// A position in the geometry's own order: longitude, then latitude.
using Position = std::array<double, 2>;

// Appends the points of a GeoJSON coordinates value: an array whose first
// two items are numbers is one point; any other array gives its items'
// points in order; other values nothing. The walk is iterative and stops
// descending below a fixed depth, so a hostile geometry cannot exhaust the stack.
void points_geometrie(const nlohmann::json& coordonnees, std::vector<Position>& points);
// The middle of the bounding box of the geometry's points; none when the
// text is not JSON, has no "coordinates" or no point.
std::optional<Position> centre_geometrie(std::string_view geometrie);

// Stores an element as it comes (no text is checked, no JSON text parsed)
// and answers its id. Without id a row is added; with an id that no row
// has, nothing changes and the refusal names it. A kind other than "point",
// "zone" or "trace" is the table's refusal.
std::int64_t ecrire_element_carte(base::Connexion& connexion, const ElementCarte& element);

// Stores every element in one transaction and answers their ids in the
// same order; the first refusal undoes them all and is passed on.
std::vector<std::int64_t> inserer_elements_carte(base::Connexion& connexion, const std::vector<ElementCarte>& elements);

// The radio copy's identifier held in `objet_radio`: none when absent; an
// unsigned decimal number of 64 bits with at most one leading "+", else
// "Identifiant invalide : {texte}".
std::optional<std::uint64_t> verifier_identifiant_element(const std::optional<std::string>& texte);

// Deletes the element with the subscription and contributions of its spot
// keys ("radio:" when shared, then "local:"), in one transaction. An id
// that no row has is refused and nothing changes.
void supprimer_element_carte(base::Connexion& connexion, std::int64_t id);

}  // namespace tarvik::foyer
