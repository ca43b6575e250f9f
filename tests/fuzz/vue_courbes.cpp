// An elevation tile's file, whatever its bytes, under the viewshed and the
// contour lines: the viewshed answers a grid of 1, 0 and -128 with a share
// seen in [0, 1], or says there is no relief; every contour line has at
// least three points within the node grid, at a level above 0 m, levels
// never decreasing.
#include <cmath>

#include "moteur/carte/courbes.h"
#include "moteur/carte/vue.h"
#include "moteur/commun/erreur.h"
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

    try {
        const auto vue = carte::calculer_vue(2.5, 46.5, 2, 0, 0.5, relief);
        if (vue.vues.size() != std::size_t{vue.largeur} * vue.hauteur) fuzz::defaut("grille de taille fausse");
        for (const std::int8_t v : vue.vues)
            if (v != 1 && v != 0 && v != -128) fuzz::defaut("valeur de cellule inconnue");
        if (!(vue.part_vue >= 0 && vue.part_vue <= 1)) fuzz::defaut("part vue hors de [0, 1]");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }

    // A small extent, and an interval wide enough to keep a run short over any samples.
    const double ouest = 2.475, sud = 46.475, est = 2.525, nord = 46.525;
    const auto grille = carte::grille_courbes(ouest, sud, est, nord);
    const double bord_est = ouest + (grille.colonnes - 1) * grille.pas_lon, bord_sud = nord - (grille.lignes - 1) * grille.pas_lat;
    double avant = 0;
    for (const auto& c : carte::calculer_courbes(ouest, sud, est, nord, 250, relief)) {
        if (c.coordonnees.size() < 3) fuzz::defaut("ligne de moins de trois points");
        if (!(c.altitude_m > 0) || c.altitude_m < avant) fuzz::defaut("niveau à 0 m ou en désordre");
        avant = c.altitude_m;
        for (const auto& [lon, lat] : c.coordonnees)
            if (!(lon >= ouest - 1e-9 && lon <= bord_est + 1e-9 && lat >= bord_sud - 1e-9 && lat <= nord + 1e-9))
                fuzz::defaut("point hors de la grille");
    }
    return 0;
}
