// Fuzz target of the household sheet's map-element line over an element as
// a linked device could send it: any geometry text and any attributes text,
// with or without a home position, in both languages. The line must come
// out whole (kind, name, final period) with a distance on the globe or
// none; an Erreur escaping, another exception or a broken promise aborts.
//
// Seeds in corpus/element_carte_fiche: a flag byte, then the geometry and
// the attributes separated by \x1e, as the map and the radio store them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "moteur/assistant/fiche_lieux_carte.h"
#include "tests/fuzz/fuzz.h"

namespace {

namespace assistant = tarvik::assistant;

void exiger(bool condition, const char* raison) {
    if (!condition) tarvik::fuzz::defaut(raison);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    const std::uint8_t drapeaux = donnees[0];
    const auto [geometrie, infos] = tarvik::fuzz::couper(tarvik::fuzz::texte(donnees + 1, taille - 1), '\x1e');
    tarvik::foyer::ElementCarte element;
    const char* const genres[] = {"point", "zone", "trace", "autre"};
    element.genre = genres[drapeaux & 3];
    element.nom = "Nom";
    element.categorie = drapeaux & 4 ? "eau" : "";
    element.geometrie = std::string(geometrie);
    if (drapeaux & 8) element.infos = std::string(infos);
    else element.notes = std::string(infos);
    if (drapeaux & 0x10) element.lieu = "x";
    std::optional<assistant::PointDomicile> domicile;
    if (drapeaux & 0x20) domicile = assistant::PointDomicile{"Maison", drapeaux & 0x40 ? 89.99 : -45.5, 179.5};
    const bool anglais = drapeaux & 0x80;
    try {
        const auto e = assistant::element_trie(element, anglais, domicile);
        exiger(e.ligne.starts_with("- ") && e.ligne.ends_with("."), "line not whole");
        exiger(e.ligne.find(" « Nom »") != std::string::npos, "name missing");
        if (e.distance_km) {
            exiger(domicile.has_value(), "distance without a home");
            exiger(std::isfinite(*e.distance_km) && *e.distance_km >= 0 && *e.distance_km <= 20015.1,
                   "distance off the globe");
            exiger(e.ligne.find(anglais ? " km from « Maison »" : " km de « Maison »") != std::string::npos,
                   "distance not written");
        }
    } catch (const tarvik::Erreur&) {
        tarvik::fuzz::defaut("refusal from a line builder that cannot fail");
    }
    return 0;
}
