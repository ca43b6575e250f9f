// Route computation and its relief profile.
#include "moteur/carte/trajets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "moteur/carte/adresses.h"
#include "moteur/carte/relief.h"
#include "moteur/carte/zones_atteignables.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::carte {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* hors_piste_fr = "Hors piste, en ligne droite jusqu'au point suivant.";
constexpr const char* hors_piste_en = "Off trail, in a straight line to the next waypoint.";
constexpr const char* ferry_fr = "Traversée en ferry : service non garanti en crise.";
constexpr const char* ferry_en = "Ferry crossing: service not guaranteed in an emergency.";

// JSON has no NaN or infinity; a coordinate that is not finite is sent as an explicit null.
json nombre_ou_nul(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// An exact comparison, with no tolerance: a point that differs in the last decimal stays a
// separate point of the line.
bool meme_point(const Point& a, const Point& b) { return a.lon == b.lon && a.lat == b.lat; }

double distance_m(const Point& a, const Point& b) { return distance_haversine_m(a.lat, a.lon, b.lat, b.lon); }

// A whole JSON number, saturated far beyond any line's length.
std::optional<std::int64_t> entier(const json& objet, const char* cle) {
    if (!objet.is_object()) return std::nullopt;
    const auto it = objet.find(cle);
    if (it == objet.end()) return std::nullopt;
    // 2^53, or 9007199254740992. Being far below the 64-bit limit, it leaves room to add a
    // position in the line without overflow, as ajouter_reponse_route does.
    constexpr std::int64_t borne = std::int64_t{1} << 53;
    // Unsigned values come first because the library also reports them as integers, and one above
    // the signed range would turn negative in the conversion below.
    if (it->is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), borne));
    if (it->is_number_integer()) return std::clamp<std::int64_t>(it->get<std::int64_t>(), -borne, borne);
    // A number written with a decimal part, even 3.0, is not taken as whole.
    return std::nullopt;
}

// A missing or non-numeric member counts as 0, so an incomplete answer adds nothing to the totals
// instead of failing.
double nombre(const json& objet, const char* cle) {
    if (!objet.is_object()) return 0;
    const auto it = objet.find(cle);
    return it != objet.end() && it->is_number() ? it->get<double>() : 0;
}

// The pointer refers into the object passed and lives no longer than it. A member that is present
// but null gives a non-null pointer, so callers still have to check the type.
const json* membre(const json& objet, const char* cle) {
    if (!objet.is_object()) return nullptr;
    const auto it = objet.find(cle);
    return it == objet.end() ? nullptr : &*it;
}

// Brings a position back into the line. With a last index of 9, -3 gives 0, 4 stays 4 and 12 gives
// 9.
std::size_t borner(std::int64_t v, std::size_t dernier) {
    if (v <= 0) return 0;
    return std::min(static_cast<std::size_t>(v), dernier);
}

}  // namespace

// Accepts "en" and regional forms such as "en-GB", in lower case only; an absent language means
// French.
bool langue_anglaise(const std::optional<std::string>& langue) {
    return langue && (*langue == "en" || langue->starts_with("en-"));
}

json requete_route(const std::vector<Point>& points, const std::string& costing,
                   const std::vector<std::vector<Point>>& eviter, const OptionsTrajet& options) {
    json lieux = json::array();
    for (const Point& p : points) lieux.push_back(json{{"lon", nombre_ou_nul(p.lon)}, {"lat", nombre_ou_nul(p.lat)}});
    json reglages = json::object();
    // This is a preference, not a ban: Valhalla may still take a ferry when nothing else connects
    // the points, which is why the answer is searched for ferries afterwards.
    if (options.eviter_ferries) reglages["use_ferry"] = 0.0;
    // Each costing has its own option names, hence one branch for each; any other costing is sent
    // without a change.
    if (options.eviter_grands_axes) {
        if (costing == "pedestrian") {
            reglages["use_tracks"] = 1.0;
            reglages["walkway_factor"] = 0.7;
        } else if (costing == "bicycle") {
            reglages["use_roads"] = 0.1;
        } else if (costing == "auto") {
            reglages["use_highways"] = 0.0;
        }
    }
    json r = json::object();
    r["locations"] = std::move(lieux);
    r["costing"] = costing;
    // The options are nested under the name of the costing, for example {"bicycle": {"use_roads":
    // 0.1}}. With none set, an empty object is sent.
    r["costing_options"] = reglages.empty() ? json::object() : json{{costing, reglages}};
    r["exclude_polygons"] = polygones_a_eviter(eviter);
    r["units"] = "kilometers";
    r["language"] = options.anglais ? "en-US" : "fr-FR";
    return r;
}

// Appends to whatever the route already holds, so answers and off-trail sections can follow one
// another in one line. Indices and totals are carried over from what is there.
void ajouter_reponse_route(Itineraire& it, const json& reponse, const std::string& profil, bool anglais) {
    const json* trip = membre(reponse, "trip");
    const json* legs = trip ? membre(*trip, "legs") : nullptr;
    // An answer without a list of legs leaves the route untouched.
    if (!legs || !legs->is_array()) return;
    for (const json& leg : *legs) {
        const json* shape = membre(leg, "shape");
        // The factor 1e6 matches the six decimals of Valhalla's encoded lines. A leg without a
        // usable shape adds no points, but its steps and totals still count.
        Anneau points = shape && shape->is_string() ? decoder_polyligne(shape->get_ref<const std::string&>(), 1e6) : Anneau{};
        const std::size_t c = it.coordonnees.size();
        std::size_t debut = c;
        auto premier = points.begin();
        // A leg normally starts on the point where the previous one ended, and that point is kept
        // once. With 5 points in the line, the shared one has index 4, so debut is 4; a leg
        // starting elsewhere begins at 5.
        if (c > 0 && !points.empty() && meme_point(points.front(), it.coordonnees.back())) {
            ++premier;
            debut = c - 1;
        }
        it.coordonnees.insert(it.coordonnees.end(), premier, points.end());
        // Computed after the insertion, so that it covers this leg's points; an empty line gives
        // 0.
        const std::size_t dernier = it.coordonnees.empty() ? 0 : it.coordonnees.size() - 1;

        const json* manoeuvres = membre(leg, "maneuvers");
        bool precedente_ferry = false;
        if (manoeuvres && manoeuvres->is_array())
            for (const json& m : *manoeuvres) {
                Etape e;
                const auto type = entier(m, "type");
                const json* voyage = membre(m, "travel_type");
                // Either sign is enough: manoeuvre type 28 or 29, or a travel type of "ferry".
                e.ferry = (type && (*type == 28 || *type == 29)) || (voyage && *voyage == "ferry");
                const json* instruction = membre(m, "instruction");
                e.instruction = instruction && instruction->is_string() ? instruction->get<std::string>() : "";
                // Only the first of several ferry steps in a row carries the warning. Trimming
                // removes the leading space left when the server gave no instruction.
                if (e.ferry && !precedente_ferry)
                    e.instruction = rogner_blancs(e.instruction + " " + (anglais ? ferry_en : ferry_fr));
                precedente_ferry = e.ferry;
                e.longueur_km = nombre(m, "length");
                e.duree_s = nombre(m, "time");
                e.type_manoeuvre = type ? static_cast<std::uint8_t>(*type & 0xFF) : 0;
                // The server counts these positions from the leg's own first point; adding base
                // turns them into positions in the whole line. A missing end falls back on the
                // beginning.
                const std::int64_t b = entier(m, "begin_shape_index").value_or(0);
                const std::int64_t fin = entier(m, "end_shape_index").value_or(b);
                const auto base = static_cast<std::int64_t>(debut);
                e.debut_indice = borner(b + base, dernier);
                // The end never precedes the beginning and neither leaves the line. With base 4
                // and a last index of 9, a step from 3 to 8 runs from 7 to 9, since 12 is cut
                // back.
                e.fin_indice = std::max(e.debut_indice, borner(fin + base, dernier));
                const json* noms = membre(m, "street_names");
                // The first name alone is kept; an empty one leaves the street unset, which
                // itineraire_json writes as null.
                if (noms && noms->is_array() && !noms->empty() && noms->front().is_string() &&
                    !noms->front().get_ref<const std::string&>().empty())
                    e.voie = noms->front().get<std::string>();
                if (const auto sortie = entier(m, "roundabout_exit_count"))
                    e.sortie_rond_point = static_cast<std::uint8_t>(*sortie & 0xFF);
                if (e.ferry) it.ferry = true;
                it.etapes.push_back(std::move(e));
            }

        const json* resume = membre(leg, "summary");
        const json vide = json::object();
        const json& s = resume ? *resume : vide;
        const json* a_ferry = membre(s, "has_ferry");
        // The summary can report a ferry that no single step has revealed.
        if (a_ferry && *a_ferry == true) it.ferry = true;
        const Troncon t{profil, nombre(s, "length"), nombre(s, "time"), debut};
        // The totals come from the leg summaries, not from adding up the steps.
        it.longueur_km += t.longueur_km;
        it.duree_s += t.duree_s;
        it.troncons.push_back(t);
    }
}

// Adds a straight section without asking the server, built like a leg: one step and one section,
// with the same bookkeeping of indices and totals.
void ajouter_hors_piste(Itineraire& it, const Point& p, const Point& q, bool anglais) {
    // The start is added only if the line does not already end there. The server may have ended
    // the previous section on a nearby road, and then the gap becomes part of the line.
    if (it.coordonnees.empty() || !meme_point(it.coordonnees.back(), p)) it.coordonnees.push_back(p);
    it.coordonnees.push_back(q);
    // Index of the arrival just added; the departure is always the point before it, whichever
    // branch was taken above.
    const std::size_t m = it.coordonnees.size() - 1;
    const double km = distance_m(p, q) / 1000;
    // Walking at 3 km/h: 1.5 km takes 0.5 h, or 1800 s.
    const double duree = km / 3 * 3600;
    Etape e;
    e.instruction = anglais ? hors_piste_en : hors_piste_fr;
    e.longueur_km = km;
    e.duree_s = duree;
    e.debut_indice = m - 1;
    e.fin_indice = m;
    e.hors_piste = true;
    it.etapes.push_back(std::move(e));
    // This profile name is matched in completer_relief, where climbing off trail costs as much
    // time as on foot.
    it.troncons.push_back(Troncon{"hors-piste", km, duree, m - 1});
    it.longueur_km += km;
    it.duree_s += duree;
}

Itineraire calculer_trajet(EtatItineraires& etat, const std::vector<Point>& points,
                           const std::vector<std::string>& profils, const std::vector<std::vector<Point>>& eviter,
                           const OptionsTrajet& options) {
    if (points.size() < 2) throw Erreur("Il faut un départ et une arrivée.");
    const std::size_t troncons = points.size() - 1;
    // Either one profile serves for every section, or there is exactly one per section: 4 points
    // need 1 or 3 profiles.
    if (profils.size() != 1 && profils.size() != troncons)
        throw Erreur("Il faut un profil par tronçon : " + std::to_string(troncons) + " tronçons, " +
                     std::to_string(profils.size()) + " profils.");
    const auto profil_de = [&](std::size_t i) -> const std::string& { return profils.size() == 1 ? profils[0] : profils[i]; };
    // Every profile is known before the server is asked anything.
    for (std::size_t i = 0; i < troncons; ++i)
        if (profil_de(i) != "hors-piste" && !costing_du_profil(profil_de(i)))
            throw Erreur("profil inconnu : " + profil_de(i));

    Itineraire it;
    for (std::size_t i = 0; i < troncons;) {
        // Neighbouring sections with the same profile go into one request. For the profiles pied,
        // pied, velo, the first turn takes i = 0 and k = 2, the second i = 2 and k = 3.
        std::size_t k = i + 1;
        while (k < troncons && profil_de(k) == profil_de(i)) ++k;
        const std::string& profil = profil_de(i);
        if (profil == "hors-piste") {
            for (std::size_t j = i; j < k; ++j) ajouter_hors_piste(it, points[j], points[j + 1], options.anglais);
        } else {
            // Checked only when a section needs the server, so a trip entirely off trail works
            // without it.
            if (auto message = zones_itineraires_des_packs(etat.donnees, etat.nom_pack)) throw Erreur(std::move(*message));
            // A run of k - i sections has one more point than sections: i = 0 and k = 2 take
            // points 0, 1 and 2. The last one is also the first of the next run.
            const std::vector<Point> course(points.begin() + static_cast<std::ptrdiff_t>(i),
                                            points.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            // The costing can be read without a test because the loop before the first request has
            // already refused unknown profiles.
            const json requete = requete_route(course, *costing_du_profil(profil), eviter, options);
            json reponse;
            try {
                reponse = appeler_service_itineraires(etat, "route", requete);
            } catch (const Erreur& e) {
                if (!eviter.empty()) throw e.avec_contexte("aucun trajet ne contourne les zones de danger");
                throw;
            }
            ajouter_reponse_route(it, reponse, profil, options.anglais);
        }
        // k is at least i + 1, so the loop always moves forward.
        i = k;
    }
    return it;
}

// Takes the altitude at each point of the line and, on long segments, in between. Each sample
// notes the index of the point that opens its segment, which completer_relief uses to assign it to
// a section.
std::vector<EchantillonRelief> echantillons_relief(const std::vector<Point>& coordonnees, Relief& relief) {
    std::vector<EchantillonRelief> echantillons;
    LecteurRelief lecteur(relief);
    // Distance covered so far, in metres. It grows even where no altitude is known, so the samples
    // that follow a gap keep their true position.
    double cumul = 0;
    for (std::size_t i = 0; i < coordonnees.size(); ++i) {
        const Point& p = coordonnees[i];
        if (const auto e = lecteur.altitude(p.lat, p.lon)) echantillons.push_back({cumul / 1000, *e, i});
        if (i + 1 == coordonnees.size()) break;
        const Point& q = coordonnees[i + 1];
        const double d = distance_m(p, q);
        // Segments up to 75 m are sampled at their ends only. One of 180 m gives n = 4, as 180 /
        // 50 = 3.6 is rounded up, with samples at 45, 90 and 135 m; its far end is taken on the
        // next turn.
        if (d > 75) {
            const auto n = static_cast<std::size_t>(std::ceil(d / 50));
            for (std::size_t j = 1; j < n; ++j) {
                const double t = static_cast<double>(j) / static_cast<double>(n);
                // The position is interpolated directly in degrees, which is close enough to the
                // straight line over steps of 50 m at most.
                if (const auto e = lecteur.altitude(p.lat + (q.lat - p.lat) * t, p.lon + (q.lon - p.lon) * t))
                    echantillons.push_back({(cumul + d * t) / 1000, *e, i});
            }
        }
        cumul += d;
    }
    return echantillons;
}

// Counts a change only once it reaches 3 m from the last altitude retained, so the noise of the
// relief data does not add up. For 100, 102, 104, 103, 100, the 104 adds 4 m of climb and the last
// 100 adds 4 m of descent; 102 and 103 are ignored.
std::pair<double, double> denivele(const std::vector<double>& altitudes) {
    double montee = 0, descente = 0;
    if (altitudes.empty()) return {0, 0};
    double reference = altitudes.front();
    for (std::size_t i = 1; i < altitudes.size(); ++i) {
        // Measured from the reference, not from the previous value, so a gentle slope still
        // counts: 100, 101, 102, 103 gives 3 m.
        const double ecart = altitudes[i] - reference;
        if (ecart >= 3) {
            montee += ecart;
            reference = altitudes[i];
        } else if (ecart <= -3) {
            descente -= ecart;
            reference = altitudes[i];
        }
    }
    return {montee, descente};
}

// Call this once the route is complete. When relief data or samples are lacking, it returns early
// and leaves the route as it was.
void completer_relief(Itineraire& it, Relief& relief) {
    if (it.coordonnees.size() < 2 || !contient_relief_hgt(relief.dossier)) return;
    const auto echantillons = echantillons_relief(it.coordonnees, relief);
    const std::size_t n = echantillons.size();
    if (n < 2) return;
    std::vector<double> altitudes;
    for (const auto& e : echantillons) altitudes.push_back(e.altitude);
    const auto [montee, descente] = denivele(altitudes);
    it.denivele_positif_m = std::round(montee);
    it.denivele_negatif_m = std::round(descente);

    // Emptied first, so that a second call replaces the profile instead of lengthening it.
    it.profil_altitude.clear();
    const std::size_t points = std::min<std::size_t>(n, 120);
    for (std::size_t l = 0; l < points; ++l) {
        // Beyond 120 samples, 120 are picked evenly, the first and last included. With 240
        // samples, l = 1 takes index 239 / 119 = 2 and l = 119 takes 239.
        const auto& e = echantillons[n <= 120 ? l : l * (n - 1) / 119];
        // Distances are rounded to the metre and altitudes to the whole metre.
        it.profil_altitude.push_back({std::round(e.km * 1000) / 1000, std::round(e.altitude)});
    }

    double perdu = 0;
    for (std::size_t k = 0; k < it.troncons.size(); ++k) {
        const Troncon& t = it.troncons[k];
        // Seconds added per metre climbed: 1000 m by bicycle cost 3600 s, 300 m on foot 1800 s.
        // Other profiles get 0 and are skipped.
        const double par_metre = t.profil == "velo" ? 3.6 : (t.profil == "pied" || t.profil == "hors-piste") ? 6 : 0;
        if (par_metre == 0) continue;
        // The last section has no successor, so it takes every sample up to the end.
        const std::size_t fin = k + 1 < it.troncons.size() ? it.troncons[k + 1].debut : std::numeric_limits<std::size_t>::max();
        std::vector<double> du_troncon;
        for (const auto& e : echantillons)
            if (e.segment >= t.debut && e.segment <= fin) du_troncon.push_back(e.altitude);
        if (du_troncon.size() < 2) continue;
        const double montee_troncon = std::round(denivele(du_troncon).first);
        // A section that climbs less than 20 m adds nothing, even if several such sections follow
        // one another.
        if (montee_troncon >= 20) perdu += montee_troncon * par_metre;
    }
    // The corrected duration stays unset for less than a minute of difference. 100 m climbed on
    // foot add 600 s to the total; duree_s itself is not changed.
    if (perdu >= 60) it.duree_relief_s = std::round(it.duree_s + perdu);
}

// The ordered variant keeps the keys in the order in which they are inserted here.
ordered_json itineraire_json(const Itineraire& it) {
    // A value that is not set is written as null, so the keys are the same for every route.
    const auto optionnel = [](const auto& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
    ordered_json coordonnees = ordered_json::array();
    // Longitude comes first, as in GeoJSON.
    for (const Point& p : it.coordonnees) coordonnees.push_back(ordered_json::array({p.lon, p.lat}));
    ordered_json etapes = ordered_json::array();
    for (const Etape& e : it.etapes) {
        ordered_json o;
        o["instruction"] = e.instruction;
        o["longueur_km"] = e.longueur_km;
        o["duree_s"] = e.duree_s;
        o["type_manoeuvre"] = e.type_manoeuvre;
        o["debut_indice"] = e.debut_indice;
        o["fin_indice"] = e.fin_indice;
        o["voie"] = optionnel(e.voie);
        o["sortie_rond_point"] = optionnel(e.sortie_rond_point);
        o["ferry"] = e.ferry;
        o["hors_piste"] = e.hors_piste;
        etapes.push_back(std::move(o));
    }
    ordered_json troncons = ordered_json::array();
    for (const Troncon& t : it.troncons) {
        ordered_json o;
        o["profil"] = t.profil;
        o["longueur_km"] = t.longueur_km;
        o["duree_s"] = t.duree_s;
        o["debut"] = t.debut;
        troncons.push_back(std::move(o));
    }
    ordered_json profil = ordered_json::array();
    for (const auto& [km, m] : it.profil_altitude) profil.push_back(ordered_json::array({km, m}));
    ordered_json o;
    o["longueur_km"] = it.longueur_km;
    o["duree_s"] = it.duree_s;
    o["coordonnees"] = std::move(coordonnees);
    o["etapes"] = std::move(etapes);
    o["troncons"] = std::move(troncons);
    o["ferry"] = it.ferry;
    o["denivele_positif_m"] = optionnel(it.denivele_positif_m);
    o["denivele_negatif_m"] = optionnel(it.denivele_negatif_m);
    o["profil_altitude"] = std::move(profil);
    o["duree_relief_s"] = optionnel(it.duree_relief_s);
    return o;
}

}  // namespace tarvik::carte
