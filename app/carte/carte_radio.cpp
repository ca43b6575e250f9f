/*
 * Turns a stored map element into a radio object and hands it to the PosteCarte, which answers the
 * identifier. objet_radio_depuis_element reads the geometry's type and sends lines to
 * partager_trajet and polygons to partager_zone, while points are built on the spot. Routes and
 * zones are brought within their size limits first, then each vertex is checked and converted.
 * JSON coordinates and PointPlan put longitude first, radio vertices latitude first, so the swap
 * must happen exactly once on each path. A refusal is thrown as an Erreur before anything reaches
 * the store.
 */
#include "app/carte/carte_radio.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "app/poste_radio/lecture_partage.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

using nlohmann::json;


// Distance from P to the segment A-B, longitudes scaled by the cosine of
// A's latitude.
double distance_au_segment(const PointPlan& a, const PointPlan& b, const PointPlan& p) {
    // The factor turns degrees into radians. Scaling longitudes makes both axes comparable, so the
    // result reads as degrees of latitude.
    const double echelle = std::cos(a[1] * 0.017453292519943295);
    const double ax = a[0] * echelle, ay = a[1], bx = b[0] * echelle, by = b[1], px = p[0] * echelle, py = p[1];
    const double dx = bx - ax, dy = by - ay;
    const double longueur2 = dx * dx + dy * dy;
    // t is the position of P's projection along A-B, 0 at A and 1 at B. When A and B coincide, as
    // at the two ends of a closed ring, t is 0 and the result is the distance to A. On the
    // equator, A (0,0), B (2,0) and P (3,1) give t = 1.5, cut to 1, and a distance of about 1.41
    // to B.
    double t = longueur2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / longueur2 : 0;
    if (!(t >= 0)) t = 0;  // NaN included
    if (t > 1) t = 1;
    const double ex = px - ax - t * dx, ey = py - ay - t * dy;
    return std::sqrt(ex * ex + ey * ey);
}

// Marks the points to keep for one tolerance, using an explicit stack of index ranges in place of
// recursion. The list must not be empty, since front() and size() - 1 are used straight away;
// simplifier_trace calls it only for lists longer than its maximum.
std::vector<bool> garder_sous_tolerance(const std::vector<PointPlan>& points, double tolerance) {
    std::vector<bool> garde(points.size(), false);
    garde.front() = garde.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> pile{{0, points.size() - 1}};
    while (!pile.empty()) {
        const auto [i, j] = pile.back();
        pile.pop_back();
        // 0 means no point found: k starts at i + 1, so a real candidate is at least 1.
        // Neighbouring i and j leave it at 0 and end that range.
        std::size_t loin = 0;
        double plus_loin = -1;
        for (std::size_t k = i + 1; k < j; ++k) {
            const double d = distance_au_segment(points[i], points[j], points[k]);
            if (d > plus_loin) {
                plus_loin = d;
                loin = k;
            }
        }
        if (loin == 0 || !(plus_loin > tolerance)) continue;
        garde[loin] = true;
        pile.emplace_back(i, loin);
        pile.emplace_back(loin, j);  // on top: processed first
    }
    return garde;
}

// Null reads as an empty list, while a single member that is not a string refuses the whole list.
std::vector<std::string> liste_textes(const json& valeur, const char* cle) {
    std::vector<std::string> textes;
    if (valeur.is_null()) return textes;
    if (!valeur.is_array()) throw Erreur(std::string("liste de textes attendue pour ") + cle);
    for (const auto& v : valeur) {
        if (!v.is_string()) throw Erreur(std::string("liste de textes attendue pour ") + cle);
        textes.push_back(v.get<std::string>());
    }
    return textes;
}

// The range check comes before the conversion: 180 degrees in units of 1e-7 is 1,800,000,000,
// which still fits a signed 32-bit integer.
radio::Sommet sommet_radio(double latitude, double longitude) {
    verifier_coordonnees(latitude, longitude);
    return {en_unites_air(latitude), en_unites_air(longitude)};
}

// An element without `trajet` is a plain drawn line, simplified to 25 points and given the same
// profile on each leg. One with `trajet` keeps its waypoints and profiles as they are, because
// dropping a point would break the match between legs and profiles; beyond 25 points it is
// refused.
std::uint64_t partager_trajet(PosteCarte& poste, const foyer::ElementCarte& element, const json& geometrie,
                              std::optional<std::uint64_t> remplace) {
    std::vector<PointPlan> points;
    std::vector<std::string> profils;
    if (!element.trajet) {
        points = simplifier_trace(lire_liste_coordonnees(geometrie.contains("coordinates") ? geometrie["coordinates"]
                                                                                          : json(nullptr)),
                                  points_max_trajet_radio);
        // The guard keeps size() - 1 from wrapping around on an empty list. Lists of 0 or 1 point
        // are refused below.
        if (points.size() > 1) profils.assign(points.size() - 1, "hors-piste");
    } else {
        try {
            Trajet t = lire_trajet(json::parse(*element.trajet));
            points = std::move(t.points);
            profils = std::move(t.profils);
        } catch (const std::exception&) {
            // Bad JSON and missing members alike end in this one message.
            throw Erreur("trajet illisible");
        }
    }
    const std::string max = std::to_string(points_max_trajet_radio);
    if (points.size() > points_max_trajet_radio)
        throw Erreur("Trop de points de passage pour la radio : " + max + " au plus.");
    if (points.size() < 2) throw Erreur("Un trajet partagé compte de 2 à " + max + " points de passage.");
    // Three points make two legs, so they need two profiles.
    if (profils.size() != points.size() - 1) throw Erreur("Il faut un profil par tronçon.");
    radio::TrajetPartage trajet;
    for (const auto& p : profils) trajet.profils.push_back(profil_de_troncon(p));
    for (const auto& [lon, lat] : points) trajet.sommets.push_back(sommet_radio(lat, lon));
    trajet.nom = nom_radio(element.nom);
    return poste.confier(std::move(trajet), remplace);
}

std::uint64_t partager_zone(PosteCarte& poste, const foyer::ElementCarte& element, const json& geometrie,
                            std::optional<std::uint64_t> remplace) {
    const json* anneau = nullptr;
    // Only the first ring, the outline, is shared; inner rings are left out. Without a usable
    // ring, the null passed below makes lire_liste_coordonnees throw.
    if (const auto it = geometrie.find("coordinates"); it != geometrie.end() && it->is_array() && !it->empty())
        anneau = &(*it)[0];
    auto points = lire_liste_coordonnees(anneau ? *anneau : json(nullptr));
    // The closing vertex repeats the first one and is dropped, so that it neither counts towards
    // the limit nor goes out on the radio.
    if (!points.empty() && points.back() == points.front()) points.pop_back();
    const std::size_t n = points.size();
    std::vector<PointPlan> sommets;
    // Outlines with fewer than 3 vertices also pass here and are refused by
    // verifier_geometrie_partagee.
    if (n <= sommets_max_zone_dessinee) {
        sommets = points;
    } else {
        auto ferme = points;
        ferme.push_back(points.front());
        // The ring is closed again so that its last side counts in the simplification. The extra
        // place in the maximum is for the repeated vertex, removed afterwards.
        auto garde = simplifier_trace(ferme, sommets_max_zone_dessinee + 1);
        // Three points or fewer, closing one included, no longer enclose an area. The outline is
        // then sampled evenly by index: with n = 100 the 40 vertices are 0, 2, 5, 7 and so on up
        // to 97.
        if (garde.size() > 3) {
            garde.pop_back();
            sommets = std::move(garde);
        } else {
            for (std::size_t k = 0; k < sommets_max_zone_dessinee; ++k)
                sommets.push_back(points[k * n / sommets_max_zone_dessinee]);
        }
    }
    std::vector<std::array<double, 2>> lat_lon;
    lat_lon.reserve(sommets.size());
    for (const auto& [lon, lat] : sommets) lat_lon.push_back({lat, lon});
    return verifier_geometrie_partagee(poste, element.nom, element.categorie, lat_lon, remplace);
}

std::optional<AttributsObjet> attributs_element(const std::optional<std::string>& infos) {
    if (!infos || est_blanc(*infos)) return std::nullopt;
    try {
        return lire_attributs_objet(json::parse(*infos));
    } catch (const std::exception&) {
        return std::nullopt;  // unreadable details do not keep the point off the air
    }
}

}  // namespace

std::vector<PointPlan> simplifier_trace(const std::vector<PointPlan>& points, std::size_t maximum) {
    if (points.size() <= maximum) return points;
    double tolerance = 0.00001;
    std::vector<bool> garde;
    std::size_t compte = 0;
    for (;;) {
        // Each round starts again from the full list with a larger tolerance, not from the
        // previous selection.
        garde = garder_sous_tolerance(points, tolerance);
        compte = static_cast<std::size_t>(std::count(garde.begin(), garde.end(), true));
        // Both ends are always kept, so the count cannot fall below 2; the second test ends the
        // loop when `maximum` is smaller than that.
        if (compte <= maximum || compte <= 2) break;
        tolerance *= 1.5;
    }
    std::vector<PointPlan> gardes;
    gardes.reserve(compte);
    for (std::size_t k = 0; k < points.size(); ++k)
        if (garde[k]) gardes.push_back(points[k]);
    return gardes;
}

std::vector<PointPlan> lire_liste_coordonnees(const json& valeur) {
    if (!valeur.is_array()) throw Erreur("liste de coordonnées attendue");
    std::vector<PointPlan> points;
    points.reserve(valeur.size());
    for (const auto& c : valeur) points.push_back(lire_coordonnee(c));
    return points;
}

// The number of profiles is not compared with the number of points here; partager_trajet does
// that.
Trajet lire_trajet(const json& valeur) {
    const json* points = nullptr;
    const json* profils = nullptr;
    if (valeur.is_object()) {
        const auto p = valeur.find("points"), q = valeur.find("profils");
        if (p == valeur.end() || q == valeur.end()) throw Erreur("points et profils attendus");
        points = &*p;
        profils = &*q;
    } else if (valeur.is_array() && valeur.size() >= 2) {
        points = &valeur[0];
        profils = &valeur[1];
    } else {
        throw Erreur("points et profils attendus");
    }
    // Tested before liste_textes, which would take null for an empty list.
    if (!profils->is_array()) throw Erreur("liste de profils attendue");
    Trajet t;
    t.points = lire_liste_coordonnees(*points);
    t.profils = liste_textes(*profils, "profils");
    return t;
}

AttributsObjet lire_attributs_objet(const json& valeur) {
    if (!valeur.is_array()) return lire_infos_spot(valeur);
    static constexpr const char* membres[] = {"etat",     "gravite",  "fiabilite", "acces",
                                              "quantite", "horaires", "contact",   "attributs"};
    json objet = json::object();
    // A shorter array leaves the remaining members absent, and values past the eighth are ignored.
    // The order of `membres` is therefore the format itself.
    for (std::size_t k = 0; k < std::size(membres) && k < valeur.size(); ++k) objet[membres[k]] = valeur[k];
    return lire_infos_spot(objet);
}

void verifier_coordonnees(double latitude, double longitude) {
    // The negated comparisons also refuse NaN, for which `<=` is false.
    if (!(std::abs(latitude) <= 90) || !(std::abs(longitude) <= 180))
        throw Erreur("Coordonnées hors limites : " + nombre_pour_message(latitude) + ", " + nombre_pour_message(longitude));
}

std::string nom_radio(std::string_view nom) {
    std::string coupe = texte_limite(nom, caracteres_max_nom_radio);
    if (coupe.empty()) throw Erreur("Donnez un nom au point ou à la zone.");
    return coupe;
}

std::uint64_t verifier_geometrie_partagee(PosteCarte& poste, std::string_view nom, std::string_view categorie,
                                          const std::vector<std::array<double, 2>>& sommets,
                                          std::optional<std::uint64_t> remplace) {
    // The upper limit here is wider than the 40 vertices partager_zone reduces to, so a caller
    // passing its own vertices may send up to 200. The message spells the limits out and must
    // follow the constants.
    if (sommets.size() < sommets_min_zone_radio || sommets.size() > sommets_max_zone_radio)
        throw Erreur("Une zone partagée compte de 3 à 200 sommets.");
    radio::Zone zone;
    zone.categorie = code_categorie_zone(categorie);
    for (const auto& [lat, lon] : sommets) zone.sommets.push_back(sommet_radio(lat, lon));
    zone.nom = nom_radio(nom);
    return poste.confier(std::move(zone), remplace);
}

std::uint64_t objet_radio_depuis_element(PosteCarte& poste, const foyer::ElementCarte& element) {
    std::optional<std::uint64_t> remplace;
    try {
        remplace = foyer::verifier_identifiant_element(element.objet_radio);
    } catch (const Erreur&) {
        // Not an identifier: shared as a new object.
    }
    // Parsing without exceptions gives a discarded value on bad JSON, which is then refused with a
    // message of its own.
    const json geometrie = json::parse(element.geometrie, nullptr, false);
    if (geometrie.is_discarded()) throw Erreur("géométrie illisible");
    const auto type = geometrie.is_object() ? geometrie.find("type") : geometrie.end();
    // The order of the tests matters: `type` is dereferenced only once the geometry is known to be
    // an object that has the member.
    if (!geometrie.is_object() || type == geometrie.end() || !type->is_string())
        throw Erreur("Cet élément ne peut pas être partagé : géométrie sans type.");
    const std::string genre = type->get<std::string>();
    if (genre == "Point") {
        const auto c = geometrie.find("coordinates");
        const json coordonnees = c == geometrie.end() ? json(nullptr) : *c;
        if (!coordonnees.is_array() || coordonnees.size() < 2 || !coordonnees[0].is_number() ||
            !coordonnees[1].is_number())
            throw Erreur("coordonnée invalide : " + coordonnees.dump());
        // The JSON pair is swapped here: [2.5, 48.5] becomes latitude 48.5, longitude 2.5. Further
        // members, such as an altitude, are ignored.
        PointCarte point{element.nom, element.notes, element.categorie, attributs_element(element.infos),
                         coordonnees[1].get<double>(), coordonnees[0].get<double>()};
        return poste.confier_point(point, remplace);
    }
    if (genre == "LineString") return partager_trajet(poste, element, geometrie, remplace);
    if (genre == "Polygon") return partager_zone(poste, element, geometrie, remplace);
    // A type with a line break or another control character is shown as JSON,
    // so that the sentence stays one line.
    const bool controle = std::any_of(genre.begin(), genre.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    throw Erreur("Cet élément ne peut pas être partagé : géométrie " + (controle ? type->dump() : genre) + ".");
}

void retirer_objet_carte(PosteCarte& poste, std::uint64_t identifiant) { poste.retirer(identifiant); }

}  // namespace tarvik::app
