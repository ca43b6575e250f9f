/*
 * Turns stored map elements, whose geometries are GeoJSON text, into one GPX document and writes
 * it to the exports folder. exporter_gpx selects the elements and builds the name and the whole
 * text in memory before it touches the disk, so a geometry that is refused leaves no trace there.
 * Each element passes through bloc_element_gpx, which chooses a waypoint or a track and gathers
 * pointers into the parsed JSON for ecrire_trace_gpx. Names and descriptions are escaped once,
 * before the block writers receive them. The mutex is the only changing state shared between
 * calls.
 */
#include "moteur/carte/gpx_ecriture.h"

#include <unicode/utf8.h>

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "moteur/carte/gpx_lecture.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::carte {

namespace {

using nlohmann::json;

// The description's labels, in the order they are written.
constexpr std::array<std::pair<const char*, const char*>, 7> etiquettes_infos{{
    {"etat", "État"},
    {"gravite", "Gravité"},
    {"fiabilite", "Fiabilité"},
    {"acces", "Accès"},
    {"quantite", "Capacité"},
    {"horaires", "Horaires"},
    {"contact", "Contact"},
}};

// Two exports of the same selection share the temporary name: one at a time.
std::mutex ecriture_gpx;

// A name quoted in a refusal: one line of valid UTF-8, whatever was stored.
std::string nom_pour_message(const std::string& nom) { return extrait_pour_message(nom, 120); }

// Builds the error without throwing it; the callers throw. The reason quotes the type when it is a
// string, its JSON text when it is something else (5 gives "5"), and otherwise says that the type
// is absent or that the value is no object.
Erreur geometrie_non_prise_en_charge(const std::string& nom, const json& geometrie) {
    std::string genre = "type absent";
    if (geometrie.is_object()) {
        if (const auto t = geometrie.find("type"); t != geometrie.end())
            genre = extrait_pour_message(t->is_string() ? t->get<std::string>() : t->dump());
    } else {
        genre = "pas un objet";
    }
    return Erreur("géométrie non prise en charge pour « " + nom_pour_message(nom) + " » : " + genre);
}

// The <ele> and <time> lines of a point, in the schema's order: the
// position's third number, and a time kept beside it.
std::string ele_et_heure(const json& position, const json* heure, std::string_view retrait) {
    // An empty result means that the point has no child elements; ecrire_trace_gpx and
    // bloc_element_gpx both rely on this.
    std::string texte;
    // An altitude of 0 is written like any other. The finite test matters because to_chars would
    // print "inf" or "nan", which an XML decimal cannot hold.
    if (position.is_array() && position.size() >= 3 && position[2].is_number() &&
        std::isfinite(position[2].get<double>()))
        texte += std::string(retrait) + "<ele>" + nombre_gpx(position[2].get<double>()) + "</ele>\n";
    if (heure && heure->is_string() && heure_gpx(heure->get_ref<const std::string&>()))
        texte += std::string(retrait) + "<time>" + echapper_xml(heure->get_ref<const std::string&>()) + "</time>\n";
    return texte;
}

// The time of the i-th point in a geometry's "temps" array, if any.
const json* heure_du_point(const json* heures, std::size_t i) {
    // Times match points by index; when the array is shorter than the segment, the last points
    // simply have no time.
    return heures && heures->is_array() && i < heures->size() ? &(*heures)[i] : nullptr;
}

// Once the elevation is written as <ele>, the description need not repeat it.
std::string notes_sans_altitude(const std::string& notes) {
    std::string garde;
    std::size_t debut = 0;
    // The bound is inclusive so that the empty piece after a final newline is visited too. When no
    // newline remains, fin is the size and debut steps past it, which ends the loop.
    while (debut <= notes.size()) {
        const std::size_t fin = std::min(notes.find('\n', debut), notes.size());
        const std::string_view ligne(notes.data() + debut, fin - debut);
        if (!est_ligne_altitude_gpx(ligne)) {
            // The newline goes in only once something is kept, so removing the first line leaves
            // no blank one at the top. "A", an altitude line and "B" become "A\nB".
            if (!garde.empty()) garde += '\n';
            garde.append(ligne);
        }
        debut = fin + 1;
    }
    return garde;
}

// Expects nom and description already escaped. GeoJSON puts longitude first, hence p[1] for lat
// and p[0] for lon. GPX 1.1 fixes the order of the children: ele, time, name, desc.
std::string bloc_point(const std::string& nom, const std::string& description, const json& position, const json* heure) {
    const auto p = lire_point_geojson(position);
    return "  <wpt lat=\"" + nombre_gpx(p[1]) + "\" lon=\"" + nombre_gpx(p[0]) + "\">\n" +
           ele_et_heure(position, heure, "    ") + "    <name>" + nom + "</name>\n    <desc>" + description +
           "</desc>\n  </wpt>\n";
}

// A name cut to `n` bytes at most, on a character boundary.
std::string borne_octets(std::string texte, std::size_t n) {
    if (texte.size() <= n) return texte;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the byte
    // that starts it. With n = 80 and an "é" on bytes 79 and 80 (counted from 0), the text is cut
    // to 79 bytes.
    std::size_t fin = n;
    while (fin > 0 && (static_cast<unsigned char>(texte[fin]) & 0xC0) == 0x80) --fin;
    // The cut can fall just after a separator; the dashes left at the end are removed so that the
    // file name does not get "--et-".
    texte.resize(fin);
    while (!texte.empty() && texte.back() == '-') texte.pop_back();
    return texte;
}

}  // namespace

// Working byte by byte suits UTF-8, since these four ASCII characters never occur inside a longer
// sequence. Apply it once only: a second pass would turn "&amp;" into "&amp;amp;".
std::string echapper_xml(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size());
    for (const char c : texte) {
        switch (c) {
            case '&': sortie += "&amp;"; break;
            case '<': sortie += "&lt;"; break;
            case '>': sortie += "&gt;"; break;
            case '"': sortie += "&quot;"; break;
            default: sortie += c;
        }
    }
    return sortie;
}

std::string slug_gpx(std::string_view nom) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(nom.data());
    // U8_NEXT counts in 32-bit offsets, so the length is capped before the conversion.
    const auto taille = static_cast<std::int32_t>(std::min<std::size_t>(nom.size(), INT32_MAX));
    std::string slug;
    bool separateur = false;
    for (std::int32_t i = 0; i < taille;) {
        const std::int32_t debut = i;
        UChar32 c = 0;
        // Moves i past one character and gives a negative c for an invalid sequence. debut
        // remembers the start, so that the original bytes are copied as they stand.
        U8_NEXT(octets, i, taille, c);
        if (c >= 0 && est_alphanumerique(static_cast<char32_t>(c))) {
            // The dash waits for the next kept character, which is why none appears at either end:
            // " Puits (nord) " gives "Puits-nord".
            if (separateur && !slug.empty()) slug += '-';
            separateur = false;
            slug.append(nom.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut)));
        } else {
            separateur = true;
        }
    }
    return slug;
}

// to_chars ignores the locale, so the decimal mark is a point even where the system writes a
// comma.
std::string nombre_gpx(double valeur) {
    // The fixed form without precision is the shortest that reads back the
    // same; the smallest subnormal needs some 330 characters.
    std::array<char, 400> tampon{};
    const auto [fin, erreur] = std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur, std::chars_format::fixed);
    if (erreur != std::errc{}) throw Erreur("nombre illisible");
    return std::string(tampon.data(), fin);
}

std::string description_gpx(const foyer::ElementCarte& element) {
    std::vector<std::string> lignes;
    if (element.infos && !est_blanc(*element.infos)) {
        // Parsed without exceptions: infos that are malformed or not an object add nothing, and
        // the notes are still written.
        const json infos = json::parse(*element.infos, nullptr, false);
        if (infos.is_object()) {
            // The table sets the order, not the JSON. An etat of "bon", attributs "a" and "b" and
            // the notes "près du pont" give "État : bon | a, b | près du pont".
            for (const auto& [cle, etiquette] : etiquettes_infos) {
                const auto v = infos.find(cle);
                if (v == infos.end() || !v->is_string()) continue;
                const auto& texte = v->get_ref<const std::string&>();
                if (!est_blanc(texte)) lignes.push_back(std::string(etiquette) + " : " + rogner_blancs(texte));
            }
            if (const auto a = infos.find("attributs"); a != infos.end() && a->is_array()) {
                std::vector<std::string> attributs;
                for (const auto& v : *a)
                    if (v.is_string() && !v.get_ref<const std::string&>().empty())
                        attributs.push_back(v.get<std::string>());
                if (!attributs.empty()) lignes.push_back(joindre(attributs, ", "));
            }
        }
    }
    if (auto notes = rogner_blancs(element.notes); !notes.empty()) lignes.push_back(std::move(notes));
    // Escaping comes last, over the joined text, so each part above must be added raw.
    return echapper_xml(joindre(lignes, " | "));
}

// Throws when either number is missing. A null value, or an array nested one level too deep, is
// reported as a missing longitude.
foyer::Position lire_point_geojson(const json& valeur) {
    if (!valeur.is_array() || valeur.empty() || !valeur[0].is_number()) throw Erreur("longitude manquante");
    if (valeur.size() < 2 || !valeur[1].is_number()) throw Erreur("latitude manquante");
    return {valeur[0].get<double>(), valeur[1].get<double>()};
}

// The segment pointers must not be null and must outlive the call; nothing is copied. heures may
// be shorter than segments or hold null pointers, and those segments get no times.
std::string ecrire_trace_gpx(std::string_view nom, std::string_view description,
                             const std::vector<const json*>& segments, const std::vector<const json*>& heures) {
    std::string texte = "  <trk>\n    <name>";
    texte.append(nom);
    texte += "</name>\n    <desc>";
    texte.append(description);
    texte += "</desc>\n";
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const json* segment = segments[s];
        if (!segment->is_array()) throw Erreur("segment invalide");
        const json* heures_segment = s < heures.size() ? heures[s] : nullptr;
        texte += "    <trkseg>\n";
        for (std::size_t i = 0; i < segment->size(); ++i) {
            const json& point = (*segment)[i];
            const auto p = lire_point_geojson(point);
            const std::string enfants = ele_et_heure(point, heure_du_point(heures_segment, i), "        ");
            // A point without altitude or time becomes a self-closing element.
            texte += "      <trkpt lat=\"" + nombre_gpx(p[1]) + "\" lon=\"" + nombre_gpx(p[0]) + "\"" +
                     (enfants.empty() ? "/>\n" : ">\n" + enfants + "      </trkpt>\n");
        }
        texte += "    </trkseg>\n";
    }
    texte += "  </trk>\n";
    return texte;
}

BlocGpx bloc_element_gpx(const foyer::ElementCarte& element) {
    const json geometrie = json::parse(element.geometrie, nullptr, false);
    if (geometrie.is_discarded()) throw Erreur("géométrie illisible pour « " + nom_pour_message(element.nom) + " »");
    if (!geometrie.is_object()) throw geometrie_non_prise_en_charge(element.nom, geometrie);
    const auto t = geometrie.find("type");
    if (t == geometrie.end() || !t->is_string()) throw geometrie_non_prise_en_charge(element.nom, geometrie);
    const auto& genre = t->get_ref<const std::string&>();
    // Stands in for absent coordinates, so that each kind refuses in its own words: a Point with
    // "longitude manquante", a LineString with "segment invalide", a Polygon with "anneaux
    // manquants".
    static const json nul;
    const auto c = geometrie.find("coordinates");
    const json& coordonnees = c == geometrie.end() ? nul : *c;

    // For a Point, "temps" is the time itself; for a LineString it is an array with one entry per
    // position. The other kinds do not use it.
    const auto h = geometrie.find("temps");
    const json* heures = h == geometrie.end() ? nullptr : &*h;

    const std::string nom = echapper_xml(element.nom);
    std::vector<const json*> segments, heures_segments;
    if (genre == "Point") {
        foyer::ElementCarte sans_altitude = element;
        // A dry run with no time and no indent tells whether an <ele> will be written. Only then
        // are the altitude lines removed, and from a copy, since the element belongs to the
        // caller.
        if (!ele_et_heure(coordonnees, nullptr, "").empty()) sans_altitude.notes = notes_sans_altitude(element.notes);
        return {true, bloc_point(nom, description_gpx(sans_altitude), coordonnees, heures)};
    }
    const std::string description = description_gpx(element);
    if (genre == "LineString") {
        segments.push_back(&coordonnees);
        heures_segments.push_back(heures);
    } else if (genre == "Polygon" || genre == "MultiLineString") {
        if (!coordonnees.is_array()) throw Erreur("anneaux manquants");
        // Both kinds nest one level deeper than a line, so one loop serves rings and lines; a
        // polygon's holes become segments like its outer ring. The pointers refer into geometrie,
        // which lives until the return.
        for (const auto& anneau : coordonnees) segments.push_back(&anneau);
    } else if (genre == "MultiPolygon") {
        if (!coordonnees.is_array()) throw Erreur("polygones manquants");
        // Flattens polygons and rings into one list of segments. A polygon that is not an array is
        // passed over, while a ring that is not one is refused later by ecrire_trace_gpx.
        for (const auto& polygone : coordonnees)
            if (polygone.is_array())
                for (const auto& anneau : polygone) segments.push_back(&anneau);
    } else {
        throw geometrie_non_prise_en_charge(element.nom, geometrie);
    }
    return {false, ecrire_trace_gpx(nom, description, segments, heures_segments)};
}

std::string document_gpx(const std::vector<foyer::ElementCarte>& elements) {
    // Two buffers, because GPX 1.1 requires the waypoints before the tracks whatever the order of
    // the elements. One element that throws stops the whole document.
    std::string points, traces;
    for (const auto& element : elements) {
        auto bloc = bloc_element_gpx(element);
        (bloc.point ? points : traces) += bloc.texte;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"Tarvik\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           points + traces + "</gpx>\n";
}

std::string nom_fichier_gpx(const std::vector<foyer::ElementCarte>& elements) {
    // Each name's part is bounded, so that the whole stays a file name.
    constexpr std::size_t octets_par_nom = 80;
    // With both parts at 80 bytes, "-et-" and ".gpx" bring the name to 168 bytes, which leaves
    // room for the temporary suffix under the usual limit of 255.
    const auto slug = [&](std::size_t i) { return borne_octets(slug_gpx(elements[i].nom), octets_par_nom); };
    if (elements.size() == 1) {
        const auto s = slug(0);
        return (s.empty() ? std::string("element") : s) + ".gpx";
    }
    const auto premier = elements.empty() ? std::string() : slug(0);
    // An empty list also leaves here, so the subtraction at the end cannot wrap below zero.
    if (premier.empty()) return "mes-elements.gpx";
    if (elements.size() == 2) {
        const auto second = slug(1);
        if (!second.empty()) return premier + "-et-" + second + ".gpx";
    }
    // Three elements give "-et-2-autres". Two elements also arrive here when the second name has
    // an empty slug, and give "-et-1-autres".
    return premier + "-et-" + std::to_string(elements.size() - 1) + "-autres.gpx";
}

std::filesystem::path exporter_gpx(const std::vector<foyer::ElementCarte>& elements,
                                   const std::vector<std::int64_t>& ids, const std::filesystem::path& exports) {
    // A set makes repeated ids harmless: each element is still written once. Elements without an
    // id are never selected.
    const std::unordered_set<std::int64_t> voulus(ids.begin(), ids.end());
    std::vector<foyer::ElementCarte> gardes;
    for (const auto& e : elements)
        if (e.id && voulus.contains(*e.id)) gardes.push_back(e);
    if (gardes.empty()) throw message_bilingue("Aucun élément à exporter.", "Nothing to export.");
    const auto chemin = exports / nom_fichier_gpx(gardes);
    const std::string document = document_gpx(gardes);
    // The lock covers the clean-up as well as the write, since clearing leftovers could otherwise
    // delete the temporary file of another export in progress. Building the document stays outside
    // it.
    std::lock_guard verrou(ecriture_gpx);
    creer_dossiers_prives(exports);
    // What a killed export left behind goes before this one writes.
    effacer_fichiers_provisoires(exports);
    ecrire_fichier_atomique(chemin, octets_de(document), ModeFichier::prive);
    return chemin;
}

}  // namespace tarvik::carte
