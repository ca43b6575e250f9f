// An elevation tile's file, whatever its bytes: read through the cache as
// the map reads it, every elevation is absent or a finite value within the
// range of the samples.
#include <cmath>

#include "moteur/carte/relief.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace fs = std::filesystem;
    static carte::Relief relief([] {
        fs::create_directories(fuzz::dossier_prive() / "relief/N46");
        return fuzz::dossier_prive() / "relief";
    }());
    fuzz::ecrire("relief/N46/N46E002.hgt", fuzz::octets(donnees, taille));
    relief.vider();
    const auto tuile = carte::tuile_depuis_octets(fuzz::octets(donnees, taille));
    if (tuile && static_cast<std::size_t>(tuile->cote) * tuile->cote * 2 != taille) fuzz::defaut("côté faux");
    carte::LecteurRelief lecteur(relief);
    // Corners, edges, the centre and points taken from the input.
    double points[][2] = {{46.0, 2.0}, {46.9999999, 2.9999999}, {46.5, 2.5}, {46.0, 2.9999999}, {46.9999999, 2.0}, {46.3, 2.7}};
    if (taille >= 2) points[5][0] = 46 + donnees[0] / 256.0, points[5][1] = 2 + donnees[1] / 256.0;
    for (const auto& [lat, lon] : points) {
        const auto a = lecteur.altitude(lat, lon);
        if (a && (!std::isfinite(*a) || *a < -32767.0 - 1e-9 || *a > 32767.0 + 1e-9)) fuzz::defaut("altitude hors des échantillons");
        if (a && !tuile) fuzz::defaut("altitude sans tuile");
    }
    return 0;
}
