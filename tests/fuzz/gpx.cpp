// A GPX file as the import reads it, in any declared encoding: never a
// crash, a refusal as one sentence, and what is imported is map elements
// the rest of the program can read (points and lines within range).
//
// Input: one byte choosing the declared encoding (0: the bytes as they
// are, else a declaration naming one of the known encodings), then the file.
#include <cmath>

#include <nlohmann/json.hpp>

#include "moteur/carte/gpx_lecture.h"
#include "tests/fuzz/fuzz.h"

namespace {

void verifier_position(const nlohmann::json& p) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) tarvik::fuzz::defaut("position mal écrite");
    const double lon = p[0].get<double>(), lat = p[1].get<double>();
    if (!(std::abs(lon) <= 180) || !(std::abs(lat) <= 90)) tarvik::fuzz::defaut("position hors limites");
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
            } else if (e.genre == "trace" && g["type"] == "LineString" && g["coordinates"].size() >= 2) {
                for (const auto& p : g["coordinates"]) verifier_position(p);
            } else {
                fuzz::defaut("élément d'un genre inattendu");
            }
            if (e.id || e.nom.empty() || !est_utf8_valide(e.nom) || !est_utf8_valide(e.notes)) fuzz::defaut("champs");
            if (nombre_caracteres(e.nom) > carte::caracteres_max_nom_gpx + 1) fuzz::defaut("nom trop long");
        }
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
