// Numbers in the engine's texts under the French locale the window sets:
// the same digits as under C, never a comma where a point was written.
#include "moteur/commun/nombres.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "moteur/calculs/hypotheses.h"
#include "moteur/notifications/alertes.h"
#include "moteur/objets/inventaire_imprimable.h"
#include "moteur/preparation/expositions.h"
#include "moteur/preparation/formulation.h"
#include "moteur/preparation/reactions.h"
#include "tests/kit/locale_francaise.h"

namespace tarvik {
namespace {

TEST(ChiffresFixes, ThePrintfDigitsOfTheCLocaleUnderTheFrenchOne) {
    const double valeurs[] = {0.0, -0.0, 0.5, 2.5, 0.125, 2.675, -3.14159, 1234567.891, 1e-7, 1e21,
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::nan("")};
    const int decimales[] = {0, 1, 2, 6, 17};
    std::vector<std::string> en_c;
    for (const double v : valeurs)
        for (const int d : decimales) {
            std::vector<char> tampon(400);
            std::snprintf(tampon.data(), tampon.size(), "%.*f", d, v);
            en_c.emplace_back(tampon.data());
        }
    const test::LocaleFrancaise francais;
    std::size_t i = 0;
    for (const double v : valeurs)
        for (const int d : decimales) EXPECT_EQ(chiffres_fixes(v, d), en_c[i++]) << v << " with " << d << " decimals";
    EXPECT_EQ(chiffres_fixes(2.5, -1), "2") << "no decimals below 0";
}

// Each wording is taken under C, then again under French: the two agree.
TEST(ChiffresFixes, TheEnginesWordingsDoNotFollowTheLocale) {
    objets::InventaireImprimable inventaire;
    inventaire.titre = "Inventaire";
    inventaire.lignes = {{"Objet", "Quantité"}, {"Lampe frontale à piles", "2,5"}};
    const std::vector<std::pair<const char*, std::function<std::string()>>> textes = {
        {"nombre_court 2", [] { return preparation::nombre_court(2.0); }},
        {"nombre_court 0.0625", [] { return preparation::nombre_court(0.0625); }},
        {"nombre_court_virgule 7.25", [] { return preparation::nombre_court_virgule(7.25); }},
        {"texte_km 2.54", [] { return preparation::texte_km(2.54); }},
        {"quantite_metrique 2.5 L",
         [] { return preparation::quantite_metrique(preparation::GenreQuantite::volume, true, 2.5, 1); }},
        {"nombre_fr 2", [] { return preparation::nombre_fr(2.0); }},
        {"nombre_fr 12.34", [] { return preparation::nombre_fr(12.34); }},
        {"nombre_une_decimale 2.25 en", [] { return preparation::nombre_une_decimale(2.25, true); }},
        {"nombre_une_decimale 3 fr", [] { return preparation::nombre_une_decimale(3.0, false); }},
        {"un_decimal 2.25", [] { return notifications::un_decimal(2.25); }},
        {"calculs nombre_court 2.5", [] { return calculs::nombre_court(2.5, 2); }},
        {"nombre_court_en 0.125", [] { return calculs::nombre_court_en(0.125, 3); }},
        {"inventory column widths", [&] { return objets::inventaire_imprimable_fods(inventaire); }},
    };
    std::vector<std::string> en_c;
    for (const auto& [nom, texte] : textes) en_c.push_back(texte());
    const test::LocaleFrancaise francais;
    for (std::size_t i = 0; i < textes.size(); ++i) EXPECT_EQ(textes[i].second(), en_c[i]) << textes[i].first;
    EXPECT_EQ(en_c[0], "2");
    EXPECT_EQ(en_c[4], "2.5 L");
    EXPECT_EQ(en_c[9], "2.3") << "to one decimal, from its exact value";
}

}  // namespace
}  // namespace tarvik
