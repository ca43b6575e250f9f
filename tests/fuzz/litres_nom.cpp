// The name of a free go-bag item, read for its nature and for the litres of
// water one unit holds ("Eau 1,5 L").
#include <cmath>

#include "moteur/foyer/listes_sac.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    const std::string_view nom = fuzz::texte(donnees, taille);
    (void)foyer::nature_article(nom);
    (void)foyer::poids_par_defaut(nom);
    if (const auto l = foyer::litres_du_nom(nom); l && !(*l > 0 && std::isfinite(*l)))
        fuzz::defaut("litres lus nuls, négatifs ou infinis");
    return 0;
}
