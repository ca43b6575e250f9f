#include "moteur/saisie_vocale/article_dicte.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>

#include "tests/kit/chemins.h"

namespace tarvik::saisie_vocale {
namespace {

nlohmann::ordered_json lire(const char* phrase, std::vector<std::string> lieux = {},
                            const char* aujourdhui = "2025-01-31") {
    return article_dicte_en_json(analyser_article_dicte(phrase, lieux, aujourdhui));
}

TEST(ArticleDicte, WorkedExampleInKeyOrder) {
    EXPECT_EQ(lire("Ajoute 3 boîtes de thon dans le placard, à consommer avant le 12/05/2026",
                   {"Cave", "Placard cuisine"})
                  .dump(),
              R"({"categorie":"nourriture","nom":"Thon","quantite":3.0,"unite":"boîte","litres_par_unite":null,)"
              R"("emplacement":"Placard","peremption":"2026-05-12"})");
    EXPECT_EQ(lire("").dump(),
              R"({"categorie":null,"nom":null,"quantite":null,"unite":null,"litres_par_unite":null,)"
              R"("emplacement":null,"peremption":null})");
}

TEST(ArticleDicte, NonFiniteValuesAreWrittenNull) {
    ArticleDicte a;
    a.quantite = std::numeric_limits<double>::infinity();
    a.litres_par_unite = std::numeric_limits<double>::quiet_NaN();
    const auto j = article_dicte_en_json(a);
    EXPECT_TRUE(j["quantite"].is_null());
    EXPECT_TRUE(j["litres_par_unite"].is_null());
}

const nlohmann::ordered_json nul = nullptr;

struct Cas {
    const char* phrase;
    const char* cle;
    nlohmann::ordered_json attendu;
};

void verifier(const std::vector<Cas>& cas, const std::vector<std::string>& lieux = {}) {
    for (const Cas& c : cas) EXPECT_EQ(lire(c.phrase, lieux)[c.cle], c.attendu) << c.phrase << " / " << c.cle;
}

TEST(ArticleDicte, QuantityUnitVolumeAndName) {
    verifier({
        {"2 bougies", "nom", "Bougies"},
        {"2 bougies", "quantite", 2.0},
        {"2 packs d'eau", "quantite", 12.0},
        {"2 packs d'eau", "unite", "bouteille"},
        {"2 packs d'eau", "nom", "Eau"},
        {"2 packs d'eau", "categorie", "eau"},
        {"6 bouteilles de 1,5 l", "litres_par_unite", 1.5},
        {"6 bouteilles de 1,5 l", "nom", nul},
        {"6 bouteilles de 1,5 l", "categorie", "eau"},
        {"5 litres d'eau", "unite", "L"},
        {"5 litres d'eau", "litres_par_unite", nul},
        {"4 bidons de 5 gallons", "litres_par_unite", 5 * 3.785411784},
        {"10 flacons de 25 cl", "litres_par_unite", 0.25},
        {"10 flacons de 250 ml", "litres_par_unite", 0.25},
        {"10 flacons de 250 ml", "categorie", "medicaments"},
        {"Bois de chauffage", "categorie", "energie"},
        {"ibuprofène et eau", "categorie", "medicaments"},
        {"3 rouleaux", "categorie", "hygiene"},
        {"200 g", "categorie", nul},
    });
}

TEST(ArticleDicte, NumbersJoinedByEtAreReadWholeAndEtNeverStartsAName) {
    verifier({
        {"une douzaine et demie de oeufs", "quantite", 12.5},
        {"une douzaine et demie de oeufs", "nom", "Oeufs"},
        {"mille et une bougies", "quantite", 1001.0},
        {"mille et une bougies", "nom", "Bougies"},
        {"20 et un litres de eau", "quantite", 21.0},
        {"20 et un litres de eau", "unite", "L"},
        {"20 et un litres de eau", "nom", "Eau"},
    });
}

TEST(ArticleDicte, NameBeforeTheQuantityWhenNoneFollows) {
    verifier({
        {"Riz basmati 2 kg", "nom", "Riz basmati"},
        {"Riz basmati 2 kg", "quantite", 2.0},
        {"Riz basmati 2 kg", "unite", "kg"},
        {"riz 2", "nom", "Riz"},
        {"ajoute du riz, 2 kg", "nom", "Riz"},
        {"2 bougies", "nom", "Bougies"},
        {"6 bouteilles de 1,5 l", "nom", nul},
        {"riz 2 kg de basmati", "nom", "Basmati"},
    });
}

TEST(ArticleDicte, LoneYearIsNoQuantity) {
    verifier({
        {"pâtes 2027", "quantite", nul},
        {"pâtes 2027", "peremption", nul},
        {"pâtes 2027", "nom", "Pâtes"},
        {"Pâtes, DLUO 2027", "peremption", "2027-12-31"},
        {"2027 kg de riz", "quantite", 2027.0},
    });
}

TEST(ArticleDicte, ExpiryDates) {
    verifier({
        {"Farine, périme fin juin 2026", "peremption", "2026-06-30"},
        {"farine juin", "peremption", nul},
        {"riz qui expire dans 1 mois", "peremption", "2025-02-28"},
        {"riz dans 2 semaines", "peremption", "2025-02-14"},
        {"riz dans 3 jours", "peremption", nul},
        {"riz dans 3 jours", "emplacement", nul},
        {"riz dans 3 jours", "quantite", 3.0},
        {"riz dans 1 an", "peremption", "2026-01-31"},
        {"riz dans 99999999999 ans", "peremption", nul},
        {"riz dans -99999999999 mois", "peremption", nul},
        {"riz dans 999999999999999999 ans", "peremption", nul},
        {"riz dans 99999999999999999999 semaines", "peremption", nul},
        {"15 mars 2026", "peremption", "2026-03-15"},
        {"15 mars", "peremption", nul},
        {"1er juin 2026", "peremption", "2026-06-01"},
        {"riz 05/2027", "peremption", "2027-05-31"},
        {"riz 12/05/26", "peremption", "2026-05-12"},
        {"riz 31/02/2026", "peremption", nul},
        {"riz 2026-02", "peremption", "2026-02-28"},
        {"riz 2026-02-03", "peremption", "2026-02-03"},
    });
}

TEST(ArticleDicte, Places) {
    verifier({
        {"piles au garage", "emplacement", "Garage"},
        {"piles au fond", "emplacement", nul},
        {"lampes dans la grande armoire du salon, 2 pièces", "emplacement", "Grande armoire du salon"},
        {"lampes dans le grand placard blanc de la cuisine", "emplacement", "Grand placard blanc de la"},
    });
    verifier({
                 {"3 bouteilles de vin dans la cave à vin", "emplacement", "Cave à vin"},
                 {"3 bouteilles de vin dans la cave à vin", "nom", "Vin"},
             },
             {"  Cave à vin "});
}

TEST(ArticleDicte, RelativeDatesFollowTheCalendar) {
    struct Relatif {
        const char* aujourdhui;
        const char* phrase;
        nlohmann::ordered_json attendu;
    };
    for (const Relatif& r : std::vector<Relatif>{
             {"2024-02-29", "dans 1 an", "2025-02-28"},
             {"2024-02-29", "dans 4 ans", "2028-02-29"},
             {"2025-03-31", "dans 1 mois", "2025-04-30"},
             {"2025-12-31", "dans 2 mois", "2026-02-28"},
             {"2025-12-15", "dans 1 semaine", "2025-12-22"},
             {"2025-01-31", "dans 2,5 mois", "2025-04-30"},
             {"2100-12-31", "dans 1 an", nul},
             {"pas une date", "dans 1 mois", nul},
         })
        EXPECT_EQ(lire(r.phrase, {}, r.aujourdhui)["peremption"], r.attendu) << r.aujourdhui << " " << r.phrase;
}

std::string sortie_de(const std::string& commande) {
    std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
    std::string sortie;
    char tampon[4096];
    for (std::size_t n; flux && (n = fread(tampon, 1, sizeof tampon, flux.get())) > 0;) sortie.append(tampon, n);
    return sortie;
}

// python3-dateutil's relativedelta is the calendar nobody here wrote.
TEST(ArticleDicte, RelativeDatesAgreeWithRelativedelta) {
    const std::string sortie = sortie_de(
        test::programme_python() + " -c \"from datetime import date\n"
        "from dateutil.relativedelta import relativedelta as r\n"
        "for d in ['2024-01-31', '2024-02-29', '2025-01-31', '2025-03-31', '2025-05-31', '2025-12-31', '2000-01-01']:\n"
        "    j = date.fromisoformat(d)\n"
        "    for n in [1, 2, 3, 11, 12, 13, 25, 48]:\n"
        "        print(d, n, 'mois', j + r(months=n))\n"
        "        print(d, n, 'semaines', j + r(weeks=n))\n"
        "    for n in [1, 4, 50]:\n"
        "        print(d, n, 'ans', j + r(years=n))\n\" 2>&1");
    std::istringstream lignes(sortie);
    std::size_t vues = 0;
    for (std::string depart, n, unite, attendu; lignes >> depart >> n >> unite >> attendu; ++vues) {
        const std::string phrase = "riz dans " + n + " " + unite;
        EXPECT_EQ(lire(phrase.c_str(), {}, depart.c_str())["peremption"], attendu) << depart << " " << phrase;
    }
    EXPECT_EQ(vues, 7u * (8 * 2 + 3)) << "python3-dateutil is needed (scripts/installer): " << sortie;
}

// GNU units gives the litres of a gallon, a centilitre and a millilitre.
TEST(ArticleDicte, VolumeFactorsAgreeWithUnits) {
    for (const char* unite : {"gallon", "cl", "ml"}) {
        const std::string sortie = sortie_de(std::string("units -t -d 12 '1 ") + unite + "' liter 2>&1");
        double attendu = 0;
        ASSERT_TRUE(std::istringstream(sortie) >> attendu) << "units is needed (scripts/installer): " << sortie;
        const std::string phrase = std::string("4 bidons de 1 ") + unite;
        EXPECT_DOUBLE_EQ(lire(phrase.c_str())["litres_par_unite"].get<double>(), attendu) << phrase;
    }
}

}  // namespace
}  // namespace tarvik::saisie_vocale
