// A GPX file as the import reads it, in any declared encoding: never a
// crash, a refusal as one sentence, and what is imported is map elements
// the rest of the program can read (points and lines within range, with
// their elevations and times), which the export writes and the import
// reads back the same.
//
// Input: one byte choosing the declared encoding (0: the bytes as they
// are, else a declaration naming one of the known encodings), then the file.
#include <cmath>

#include <nlohmann/json.hpp>

#include "moteur/carte/gpx_ecriture.h"
#include "moteur/carte/gpx_lecture.h"
#include "tests/fuzz/fuzz.h"

namespace {

void verifier_position(const nlohmann::json& p) {
    if (!p.is_array() || p.size() < 2 || p.size() > 3 || !p[0].is_number() || !p[1].is_number())
        tarvik::fuzz::defaut("position mal écrite");
    const double lon = p[0].get<double>(), lat = p[1].get<double>();
    if (!(std::abs(lon) <= 180) || !(std::abs(lat) <= 90)) tarvik::fuzz::defaut("position hors limites");
    if (p.size() == 3 && (!p[2].is_number() || !std::isfinite(p[2].get<double>()))) tarvik::fuzz::defaut("altitude");
}

void verifier_heure(const nlohmann::json& h) {
    if (!h.is_null() && (!h.is_string() || !tarvik::carte::heure_gpx(h.get<std::string>()))) tarvik::fuzz::defaut("heure");
}

// Points first, then lines, as the export orders them.
std::vector<std::string> geometries(const std::vector<tarvik::foyer::ElementCarte>& elements) {
    std::vector<std::string> g;
    for (const bool point : {true, false})
        for (const auto& e : elements)
            if ((e.genre == "point") == point) g.push_back(e.geometrie);
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    if (taille == 0) return 0;
    static const auto encodages = carte::encodages_connus();
    std::string fichier;
    if (donnees[0] != 0)
        fichier = "<?xml version=\"1.0\" encoding=\"" + std::string(encodages[donnees[0] % encodages.size()]) + "\"?>";
    fichier.append(fuzz::texte(donnees + 1, taille - 1));
    try {
        const auto elements = carte::importer_fichier_gpx(
            std::span(reinterpret_cast<const std::uint8_t*>(fichier.data()), fichier.size()), "essai.gpx", carte::limites_gpx).elements;
        if (elements.empty() || elements.size() > carte::limites_gpx.elements_max) fuzz::defaut("nombre d'éléments");
        for (const auto& e : elements) {
            const auto g = nlohmann::json::parse(e.geometrie, nullptr, false);
            if (g.is_discarded()) fuzz::defaut("géométrie illisible");
            if (e.genre == "point" && g["type"] == "Point") {
                verifier_position(g["coordinates"]);
                if (g.contains("temps") && g["temps"].is_null()) fuzz::defaut("heure vide");
                if (g.contains("temps")) verifier_heure(g["temps"]);
            } else if (e.genre == "trace" && g["type"] == "LineString" && g["coordinates"].size() >= 2) {
                for (const auto& p : g["coordinates"]) verifier_position(p);
                if (g.contains("temps")) {
                    if (!g["temps"].is_array() || g["temps"].size() != g["coordinates"].size()) fuzz::defaut("heures");
                    for (const auto& h : g["temps"]) verifier_heure(h);
                }
            } else {
                fuzz::defaut("élément d'un genre inattendu");
            }
            if (e.id || e.nom.empty() || !est_utf8_valide(e.nom) || !est_utf8_valide(e.notes)) fuzz::defaut("champs");
            if (nombre_caracteres(e.nom) > carte::caracteres_max_nom_gpx + 1) fuzz::defaut("nom trop long");
        }
        const std::string exporte = carte::document_gpx(elements);
        const auto relus = carte::importer_fichier_gpx(
            std::span(reinterpret_cast<const std::uint8_t*>(exporte.data()), exporte.size()), "essai.gpx", carte::limites_gpx).elements;
        if (geometries(relus) != geometries(elements)) fuzz::defaut("export relu autrement");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
