// Routes through several points, one travel profile per leg: routed legs
// asked of the routing server a run of equal profiles at a time, off-trail
// legs drawn straight; then the relief the route crosses, its climb and
// the time climbing costs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/carte/anneaux.h"
#include "moteur/carte/itineraires.h"

namespace tarvik::carte {

class Relief;

struct Etape {
    std::string instruction;
    double longueur_km = 0;
    double duree_s = 0;
    std::uint8_t type_manoeuvre = 0;
    std::size_t debut_indice = 0;
    std::size_t fin_indice = 0;
    std::optional<std::string> voie;
    std::optional<std::uint8_t> sortie_rond_point;
    bool ferry = false;
    bool hors_piste = false;
};

struct Troncon {
    std::string profil;
    double longueur_km = 0;
    double duree_s = 0;
    std::size_t debut = 0;  // index in `coordonnees` of the leg's first point
};

struct Itineraire {
    double longueur_km = 0;
    double duree_s = 0;
    std::vector<Point> coordonnees;
    std::vector<Etape> etapes;
    std::vector<Troncon> troncons;
    bool ferry = false;
    std::optional<double> denivele_positif_m;
    std::optional<double> denivele_negatif_m;
    std::vector<std::array<double, 2>> profil_altitude;  // [kilometres, metres]
    std::optional<double> duree_relief_s;
};

struct OptionsTrajet {
    bool eviter_ferries = false;
    bool eviter_grands_axes = false;
    bool anglais = false;
};

// English for "en" and "en-…", French otherwise (also when absent).
bool langue_anglaise(const std::optional<std::string>& langue);

// The route without its relief, or an Erreur of one sentence.
Itineraire calculer_trajet(EtatItineraires& etat, const std::vector<Point>& points,
                           const std::vector<std::string>& profils, const std::vector<std::vector<Point>>& eviter,
                           const OptionsTrajet& options);

// The /route request of one run of legs.
nlohmann::json requete_route(const std::vector<Point>& points, const std::string& costing,
                             const std::vector<std::vector<Point>>& eviter, const OptionsTrajet& options);

// Adds the legs of one /route answer to the route: their shapes joined to
// the line, their steps, one Troncon per leg with `profil`. Any JSON reads;
// step indices always lie within the line.
void ajouter_reponse_route(Itineraire& itineraire, const nlohmann::json& reponse, const std::string& profil,
                           bool anglais);

// One off-trail leg from `p` to `q`: straight, at 3 km/h.
void ajouter_hors_piste(Itineraire& itineraire, const Point& p, const Point& q, bool anglais);

struct EchantillonRelief {
    double km = 0;
    double altitude = 0;
    std::size_t segment = 0;  // index in `coordonnees` of the segment's first point
};

// The elevations along the line: at every point, and every 50 m at most
// along segments over 75 m; points without relief give none.
std::vector<EchantillonRelief> echantillons_relief(const std::vector<Point>& coordonnees, Relief& relief);

// (climb, descent) over the elevations with a 3 m hysteresis, unrounded.
std::pair<double, double> denivele(const std::vector<double>& altitudes);

// Sets the climb, descent, profile and the duration with the time lost
// climbing, when the line crosses installed relief; leaves them empty otherwise.
void completer_relief(Itineraire& itineraire, Relief& relief);

// The answer of calculer_itineraire: the fields in their order, nulls written.
nlohmann::ordered_json itineraire_json(const Itineraire& itineraire);

}  // namespace tarvik::carte
