// An elevation tile's file, whatever its bytes, under the radio links and
// the coverage grid: a link has a finite margin, its distance, and an
// obstacle on its path at a sample's elevation; the grid has its size, and
// no relief under the station is the one refusal.
#include <cmath>

#include "moteur/carte/couverture.h"
#include "moteur/carte/liaisons.h"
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

    const auto h = carte::hypotheses_radio("long-fast", 2);
    const carte::PositionCarte a{2.5, 46.5}, b{2.53, 46.52};
    for (const auto& l : carte::calculer_liaisons({a, b}, h, relief)) {
        if (l.de != 0 || l.vers != 1) fuzz::defaut("paire inattendue");
        if (!std::isfinite(l.marge_db)) fuzz::defaut("marge non finie");
        if (std::abs(l.distance_km * 1000 - carte::distance_haversine(a, b)) > 1e-6) fuzz::defaut("distance fausse");
        if (l.obstacle) {
            const auto& o = *l.obstacle;
            if (!(o.altitude_m >= -32768 && o.altitude_m <= 32767)) fuzz::defaut("altitude d'obstacle hors des échantillons");
            if (!(o.distance_km > 0 && o.distance_km < l.distance_km)) fuzz::defaut("obstacle hors du trajet");
            if (!(o.position.first > 2.5 && o.position.first < 2.53)) fuzz::defaut("obstacle hors du trajet");
        }
    }

    try {
        const auto g = carte::calculer_couverture({a}, 1, h, relief);
        if (g.marges.size() != std::size_t{g.largeur} * g.hauteur) fuzz::defaut("grille de taille fausse");
        if (g.largeur == 0 || g.largeur > 600 || g.hauteur == 0 || g.hauteur > 600) fuzz::defaut("grille hors bornes");
        if (g.postes_ignores != 0) fuzz::defaut("poste ignoré malgré le relief");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
