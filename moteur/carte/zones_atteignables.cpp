// The isochrone request and the reading of its answer.
#include "moteur/carte/zones_atteignables.h"

#include <cmath>

#include "moteur/commun/erreur.h"

namespace tarvik::carte {

namespace {

using nlohmann::json;

// JSON has no NaN or infinity, so such a number is written as null.
json coordonnee(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

}  // namespace

std::optional<std::string> costing_du_profil(std::string_view profil) {
    if (profil == "pied") return "pedestrian";
    if (profil == "velo") return "bicycle";
    if (profil == "voiture") return "auto";
    return std::nullopt;
}

json polygones_a_eviter(const std::vector<std::vector<Point>>& polygones) {
    json liste = json::array();
    for (const auto& polygone : polygones) {
        // Fewer than three points enclose no area; the polygon is dropped without an error.
        if (polygone.size() < 3) continue;
        json anneau = json::array();
        for (const Point& p : polygone) anneau.push_back(json::array({coordonnee(p.lon), coordonnee(p.lat)}));
        // Three distinct points thus give four pairs, the last equal to the first.
        const Point& premier = polygone.front();
        const Point& dernier = polygone.back();
        // Compared as numbers: NaN never equals itself, so such a ring is closed too.
        if (!(premier.lon == dernier.lon && premier.lat == dernier.lat))
            anneau.push_back(json::array({coordonnee(premier.lon), coordonnee(premier.lat)}));
        liste.push_back(std::move(anneau));
    }
    return liste;
}

json requete_isochrone(const Point& point, const std::string& costing, std::uint32_t minutes,
                       const std::vector<std::vector<Point>>& eviter) {
    json r = json::object();
    // The inner braces hold pairs that start with a text, which makes an object; the explicit
    // array call keeps the list around it.
    r["locations"] = json::array({json{{"lon", coordonnee(point.lon)}, {"lat", coordonnee(point.lat)}}});
    r["costing"] = costing;
    r["exclude_polygons"] = polygones_a_eviter(eviter);
    r["contours"] = json::array({json{{"time", minutes}}});
    r["polygons"] = true;
    r["denoise"] = 0.5;
    r["generalize"] = 50;
    return r;
}

// Each level is tested for its presence and type before it is read, so an answer of an unexpected
// shape ends in the Erreur below and not in an exception of the JSON library. Only the first
// feature counts, as the request asks for a single contour.
std::string geometrie_zone(const json& reponse) {
    if (reponse.is_object()) {
        const auto features = reponse.find("features");
        if (features != reponse.end() && features->is_array() && !features->empty()) {
            const json& premier = features->front();
            if (premier.is_object()) {
                const auto geometrie = premier.find("geometry");
                if (geometrie != premier.end() && !geometrie->is_null()) return geometrie->dump();
            }
        }
    }
    throw Erreur("Aucune zone calculée depuis ce point.");
}

// The checks that need no server come first: an unknown profile, then whatever message the packs'
// zones give, stops the computation before the service is called. An Erreur thrown by
// geometrie_zone passes through to the caller unchanged.
std::string calculer_zone_atteignable(EtatItineraires& etat, const Point& point, std::string_view profil,
                                      std::uint32_t minutes, const std::vector<std::vector<Point>>& eviter) {
    const auto costing = costing_du_profil(profil);
    if (!costing) throw Erreur("profil inconnu : " + std::string(profil));
    const json requete = requete_isochrone(point, *costing, minutes, eviter);
    if (auto message = zones_itineraires_des_packs(etat.donnees, etat.nom_pack)) throw Erreur(std::move(*message));
    return geometrie_zone(appeler_service_itineraires(etat, "isochrone", requete));
}

}  // namespace tarvik::carte
