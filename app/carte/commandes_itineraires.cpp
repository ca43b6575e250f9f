// Commands of the routing server: routes through several points and the
// area reachable from a point. The server, its requests and their reading
// live in moteur/carte.
#include <string>
#include <vector>

#include "app/commandes/toutes.h"
#include "moteur/carte/itineraires.h"
#include "moteur/carte/relief.h"
#include "moteur/carte/trajets.h"
#include "moteur/carte/zones_atteignables.h"

namespace tarvik::app {

namespace {

// Shared by the refusals of point_requis; the lists word their own.
const char* const point_fr = "tableau [longitude, latitude] attendu";
const char* const point_en = "[longitude, latitude] array expected";

// Longitude comes first, as in the messages above. A value of the wrong shape gives nullopt and
// not an exception, so each caller can refuse in the name of its own argument. Integers are
// accepted and become doubles; the range of the coordinates is not checked here.
std::optional<carte::Point> point_itineraire(const nlohmann::json& v) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return std::nullopt;
    return carte::Point{v[0].get<double>(), v[1].get<double>()};
}

carte::Point point_requis(const ContexteCommande& c, std::string_view cle) {
    const auto p = point_itineraire(c.arguments.requis<nlohmann::json>(cle));
    if (!p) throw c.arguments.invalide(cle, point_fr, point_en);
    return *p;
}

// Absent or null: no zone to avoid.
std::vector<std::vector<carte::Point>> polygones_argument(const ContexteCommande& c, std::string_view cle) {
    // The one optional list of the three readers: the routing commands work without zones to
    // avoid, but not without points or profiles.
    const auto valeur = c.arguments.optionnel<nlohmann::json>(cle);
    std::vector<std::vector<carte::Point>> polygones;
    if (!valeur) return polygones;
    const auto refus = [&] {
        return c.arguments.invalide(cle, "liste de polygones [[longitude, latitude], …] attendue",
                                    "list of polygons [[longitude, latitude], …] expected");
    };
    if (!valeur->is_array()) throw refus();
    for (const auto& polygone : *valeur) {
        if (!polygone.is_array()) throw refus();
        // The polygon is filled in place through this reference, which stays valid because the
        // outer vector grows only at the next turn of the loop. An empty array is kept as a
        // polygon with no points.
        auto& points = polygones.emplace_back();
        for (const auto& v : polygone) {
            const auto p = point_itineraire(v);
            if (!p) throw refus();
            points.push_back(*p);
        }
    }
    return polygones;
}

// One bad point refuses the whole list, so a route is never computed through fewer points than
// were sent. An empty list passes: no minimum count is applied here.
std::vector<carte::Point> points_argument(const ContexteCommande& c, std::string_view cle) {
    const auto valeur = c.arguments.requis<nlohmann::json>(cle);
    const auto refus = [&] {
        return c.arguments.invalide(cle, "liste de points [longitude, latitude] attendue",
                                    "list of [longitude, latitude] points expected");
    };
    if (!valeur.is_array()) throw refus();
    std::vector<carte::Point> points;
    for (const auto& v : valeur) {
        const auto p = point_itineraire(v);
        if (!p) throw refus();
        points.push_back(*p);
    }
    return points;
}

// The texts are passed on as sent, in the same order; whether a profile is known is not decided
// here.
std::vector<std::string> textes_argument(const ContexteCommande& c, std::string_view cle) {
    const auto valeur = c.arguments.requis<nlohmann::json>(cle);
    const auto refus = [&] { return c.arguments.invalide(cle, "liste de textes attendue", "list of texts expected"); };
    if (!valeur.is_array()) throw refus();
    std::vector<std::string> textes;
    for (const auto& v : valeur) {
        if (!v.is_string()) throw refus();
        textes.push_back(v.get<std::string>());
    }
    return textes;
}

}  // namespace

void enregistrer_commandes_itineraires(RegistreCommandes& registre) {
    // The arguments are all read before the routing state is fetched, so a malformed one is
    // refused before any computation starts.
    registre.enregistrer("calculer_itineraire", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto points = points_argument(c, "points");
        const auto profils = textes_argument(c, "profils");
        const auto eviter = polygones_argument(c, "eviter");
        // Designated initialisers must follow the order in which OptionsTrajet declares its
        // fields. Both avoidances are off when absent.
        const carte::OptionsTrajet options{
            .eviter_ferries = c.arguments.optionnel<bool>("eviterFerries").value_or(false),
            .eviter_grands_axes = c.arguments.optionnel<bool>("eviterGrandsAxes").value_or(false),
            .anglais = carte::langue_anglaise(c.arguments.optionnel<std::string>("langue")),
        };
        const auto etat = c.etat<carte::EtatItineraires>("itineraires");
        // Not const: completer_relief works on this same object, and must do so before it is
        // turned into JSON or the answer would lack the relief.
        carte::Itineraire itineraire = carte::calculer_trajet(*etat, points, profils, eviter, options);
        carte::completer_relief(itineraire, *c.etat<carte::Relief>("relief"));
        return carte::itineraire_json(itineraire);
    });

    registre.enregistrer("zone_atteignable", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const carte::Point point = point_requis(c, "point");
        const auto profil = c.arguments.requis<std::string>("profil");
        // Read as an unsigned 32-bit number; no upper limit is set in this handler.
        const auto minutes = c.arguments.requis<std::uint32_t>("minutes");
        const auto eviter = polygones_argument(c, "eviter");
        const auto etat = c.etat<carte::EtatItineraires>("itineraires");
        return nlohmann::json(carte::calculer_zone_atteignable(*etat, point, profil, minutes, eviter));
    });
}

}  // namespace tarvik::app
