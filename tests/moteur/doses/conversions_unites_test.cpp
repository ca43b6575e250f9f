#include "moteur/doses/conversions_unites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "moteur/unites/motif_quantite.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::doses {

void PrintTo(const ConversionUnite& c, std::ostream* os) { *os << "{" << c.original << " | " << c.metrique << "}"; }

namespace {

using Liste = std::vector<ConversionUnite>;

TEST(ConversionsUnites, EnglishAndFrenchMeasures) {
    struct Cas {
        const char* texte;
        bool anglais;
        Liste attendu;
    };
    const Cas cas[] = {
        {"Add 2 cups of water.", true, {{"2 cups", "≈ 473 mL"}}},
        {"1 gallon per person", true, {{"1 gallon", "≈ 3.8 L"}}},
        {"5 ft, then 3 miles", true, {{"5 ft", "≈ 1.5 m"}, {"3 miles", "≈ 4.8 km"}}},
        {"16 oz", true, {{"16 oz", "≈ 454 g, or 473 mL for a liquid"}}},
        {"16 oz", false, {{"16 oz", "≈ 454 g, ou 473 mL pour un liquide"}}},
        {"bake at 350 °F", true, {{"350 °F", "≈ 177 °C"}}},
        {"above 34 °F", true, {{"34 °F", "1 °C"}}},
        {"350 to 400 degrees Fahrenheit", true, {{"350 to 400 degrees Fahrenheit", "≈ 177 to 204 °C"}}},
        {"$3 per ounce", true, {{"per ounce", "1 ounce = 28 g, or 30 mL for a liquid"}}},
        {"2 to 3 feet deep", true, {{"2 to 3 feet", "≈ 61 to 91 cm"}}},
        {"1 to 2 quarts", true, {{"1 to 2 quarts", "≈ 946 mL to 1.9 L"}}},
        {"2 to 3 oz", true, {{"2 to 3 oz", "≈ 57 g, or 59 mL for a liquid to 85 g, or 89 mL for a liquid"}}},
        {"1,500 feet", true, {{"1,500 feet", "≈ 457 m"}}},
        {"1,5 pied", false, {{"1,5 pied", "≈ 46 cm"}}},
        {"3/4 cup of rice", true, {{"3/4 cup", "≈ 177 mL"}}},
        {"1 / 2 gallon", true, {{"1 / 2 gallon", "≈ 1.9 L"}}},
        {"2 à 3 pieds", false, {{"2 à 3 pieds", "≈ 61 à 91 cm"}}},
        {"1,5 gallon", false, {{"1,5 gallon", "≈ 5,7 L"}}},
        {"2 Pieds et a quart", false, {}},
        {"2 pieds, per quart", true, {{"2 pieds", "≈ 61 cm"}, {"per quart", "1 quart = 946 mL"}}},
        {"a pound", true, {{"a pound", "1 pound = 454 g"}}},
        {"chaque once", false, {{"chaque once", "1 once = 28 g, ou 30 mL pour un liquide"}}},
        {"2 cups, then 2 cups again, then 2 Cups", true, {{"2 cups", "≈ 473 mL"}, {"2 Cups", "≈ 473 mL"}}},
        {"5 ozone, 2 litres, nothing", true, {}},
        {"3/0 cup", true, {}},
    };
    for (const auto& c : cas) EXPECT_EQ(conversions_unites(c.texte, c.anglais), c.attendu) << c.texte;
}

// "1,500,000 feet" was read as "500,000 feet", about 152 km instead of 457.
TEST(ConversionsUnites, ThousandsGroupsAreOneNumber) {
    EXPECT_EQ(conversions_unites("1,500,000 feet", true), (Liste{{"1,500,000 feet", "≈ 457 km"}}));
    EXPECT_EQ(conversions_unites("2,500.5 gallons", true), (Liste{{"2,500.5 gallons", "≈ 9465 L"}}));
    EXPECT_EQ(conversions_unites("1,000 to 1,500,000 feet", true),
              (Liste{{"1,000 to 1,500,000 feet", "≈ 305 m to 457 km"}}));
}

TEST(ConversionsUnites, ValeurMesure) {
    const std::pair<const char*, std::optional<double>> cas[] = {
        {"1,500", 1500},   {"1,5", 1.5},  {"3/4", 0.75},        {"1 / 2", 0.5}, {"12", 12},
        {"1,500,000", 1.5e6}, {"2,345.5", 2345.5}, {"1,5/2", 0.75}, {"3/0", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& [texte, valeur] : cas) EXPECT_EQ(valeur_mesure(texte), valeur) << texte;
}

// GNU units, which nobody here wrote, converts "2 <word>" into the metric
// unit our line chose: every number of every line is within the rounding
// of the digits it shows.
TEST(ConversionsUnites, EveryWordAgreesWithGnuUnits) {
    // The English twin GNU units knows for each word.
    const std::map<std::string_view, std::string_view> pour_units{
        {"fluid ounces", "floz"}, {"fluid ounce", "floz"}, {"fl oz", "floz"}, {"qt", "quart"},
        {"gal", "gallon"},        {"tbsp", "tablespoon"},  {"tsp", "teaspoon"}, {"oz", "ounce"},
        {"onces", "ounce"},       {"once", "ounce"},       {"pouces", "inch"}, {"pouce", "inch"},
        {"pieds", "foot"},        {"pied", "foot"},        {"yd", "yard"},     {"ft", "foot"}};
    const std::map<std::string, std::string> unite_units{{"mL", "ml"}, {"L", "l"},  {"mm", "mm"}, {"cm", "cm"},
                                                         {"m", "m"},   {"km", "km"}, {"g", "g"},   {"kg", "kg"}};
    const auto units = [](const std::string& de, const std::string& vers) {
        const auto s = test::lancer("units -t " + test::guillemets(de) + " " + vers + " 2>&1");
        EXPECT_EQ(s.code, 0) << "GNU units is needed (scripts/installer): " << de << " -> " << s.texte;
        return std::strtod(s.texte.c_str(), nullptr);
    };
    // "≈ 473 mL" is right when units says 472.5 to 473.5.
    const auto verifier = [](const std::string& montre, double exact, const std::string& ligne) {
        const auto point = montre.find('.');
        const int decimales = point == std::string::npos ? 0 : static_cast<int>(montre.size() - point - 1);
        EXPECT_LE(std::abs(std::strtod(montre.c_str(), nullptr) - exact), 0.5 * std::pow(10, -decimales) + 1e-9)
            << ligne << " against " << exact;
    };
    for (const auto& u : unites::table_conversions()) {
        const std::string mot(u.mot);
        const auto lignes = conversions_unites("2 " + mot, true);
        ASSERT_EQ(lignes.size(), 1u) << mot;
        const auto& ligne = lignes[0].metrique;
        ASSERT_TRUE(ligne.starts_with("≈ ")) << ligne;
        const auto i = pour_units.find(u.mot);
        const std::string nom_units = i == pour_units.end() ? mot : std::string(i->second);
        const auto lire = [&](std::size_t depuis) {
            const auto espace = ligne.find(' ', depuis);
            const auto fin = ligne.find_first_of(",", espace + 1);
            return std::pair{ligne.substr(depuis, espace - depuis), ligne.substr(espace + 1, fin - espace - 1)};
        };
        const auto [nombre, unite] = lire(std::string_view("≈ ").size());
        if (u.nature == unites::NatureMesure::fahrenheit) {
            ASSERT_EQ(unite, "°C") << ligne;
            verifier(nombre, units("tempF(2)", "tempC"), ligne);
        } else {
            ASSERT_TRUE(unite_units.count(unite)) << ligne;
            verifier(nombre, units("2 " + nom_units, unite_units.at(unite)), ligne);
        }
        if (u.nature == unites::NatureMesure::once) {
            // "≈ 57 g, or 59 mL for a liquid": the volume of two fluid ounces.
            const auto ou = ligne.find("or ");
            ASSERT_NE(ou, std::string::npos) << ligne;
            const auto [ml, unite_ml] = lire(ou + 3);
            ASSERT_EQ(unite_ml, "mL for a liquid");
            verifier(ml, units("2 floz", "ml"), ligne);
        }
    }
}

}  // namespace
}  // namespace tarvik::doses
