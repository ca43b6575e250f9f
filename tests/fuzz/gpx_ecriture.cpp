// Fuzz target of the GPX writer over one map element as the household
// database holds it (typed in, imported, or received from a linked device):
// any name, geometry, infos and notes. A written document must be whole,
// its name escaped and its numbers plain decimals that read back; the file
// name must stay one plain component; a refusal must be one clean line.
//
// Seeds in corpus/gpx_ecriture: the name, the geometry, the infos and the
// notes separated by \x1e.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "moteur/carte/gpx_ecriture.h"
#include "tests/fuzz/fuzz.h"

namespace {

namespace carte = tarvik::carte;

void exiger_gpx(bool condition, const char* raison) {
    if (!condition) tarvik::fuzz::defaut(raison);
}

// Every lat="…" and lon="…" value is a plain decimal that strtod reads whole.
void verifier_nombres(const std::string& texte) {
    for (const char* attribut : {" lat=\"", " lon=\""}) {
        for (auto i = texte.find(attribut); i != std::string::npos; i = texte.find(attribut, i + 1)) {
            const auto debut = i + 6;
            const auto fin = texte.find('"', debut);
            exiger_gpx(fin != std::string::npos && fin > debut, "number not closed");
            const std::string nombre = texte.substr(debut, fin - debut);
            exiger_gpx(nombre.find_first_not_of("-0123456789.") == std::string::npos, "number not plain");
            char* reste = nullptr;
            std::strtod(nombre.c_str(), &reste);
            exiger_gpx(*reste == '\0', "number not read whole");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto texte = tarvik::fuzz::texte(donnees, taille);
    const auto [nom, reste1] = tarvik::fuzz::couper(texte, '\x1e');
    const auto [geometrie, reste2] = tarvik::fuzz::couper(reste1, '\x1e');
    const auto [infos, notes] = tarvik::fuzz::couper(reste2, '\x1e');
    tarvik::foyer::ElementCarte element;
    element.id = 1;
    element.genre = "point";
    element.nom = std::string(nom);
    element.geometrie = std::string(geometrie);
    if (!infos.empty()) element.infos = std::string(infos);
    element.notes = std::string(notes);

    const std::string fichier = carte::nom_fichier_gpx({element});
    exiger_gpx(fichier.ends_with(".gpx") && fichier.size() > 4, "file name without extension");
    const std::string souche = fichier.substr(0, fichier.size() - 4);
    exiger_gpx(souche.find_first_of("/.") == std::string::npos, "file name leaves its folder");
    exiger_gpx(souche.front() != '-' && souche.back() != '-' && souche.find("--") == std::string::npos,
               "separators not collapsed");

    const std::string description = carte::description_gpx(element);
    exiger_gpx(description.find_first_of("<>\"") == std::string::npos, "description not escaped");
    try {
        const std::string document = carte::document_gpx({element});
        const std::string nom_echappe = carte::echapper_xml(element.nom);
        exiger_gpx(nom_echappe.find_first_of("<>\"") == std::string::npos, "name not escaped");
        exiger_gpx(document.find("<name>" + nom_echappe + "</name>") != std::string::npos, "name missing");
        exiger_gpx(document.find("<desc>" + description + "</desc>") != std::string::npos, "description missing");
        exiger_gpx(document.ends_with("</gpx>\n"), "document not whole");
        verifier_nombres(document);
    } catch (const tarvik::Erreur& e) {
        tarvik::fuzz::verifier_refus(e);
    }
    return 0;
}
