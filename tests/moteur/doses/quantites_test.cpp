/*
 * Checks the small readers that bring doses into comparable form: numbers and fractions, unit
 * words, the scope that follows a dose, and spoonfuls of food. Values are handled as strings
 * rather than floating-point numbers, and a text with two possible readings yields both. What
 * cannot be read comes back as text instead of raising an error. Fraction reduction is also
 * compared with Python's own.
 */
#include "moteur/doses/quantites.h"

#include <gtest/gtest.h>

#include <sstream>

#include "moteur/assistant/nombres_textes.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::doses {
namespace {

using Valeurs = std::vector<std::string>;

// "1,500" can be a decimal or a thousand and a half, so both readings are returned, the decimal
// first. Two commas, or a comma followed by a point, leave only the thousands reading, and four
// digits after the comma leave only the decimal one. Leading zeros are dropped but trailing ones
// stay, as in 1.50.
TEST(QuantitesDose, ValeurNombre) {
    const struct {
        const char* texte;
        Valeurs attendu;
    } cas[] = {
        {"1 500", {"1500"}},
        {"1\u00a0500", {"1500"}},
        {"1\u202f500", {"1500"}},
        {"1 000,5", {"1000.5"}},
        {"1,500", {"1.500", "1500"}},
        {"1,000,000", {"1000000"}},
        {"1,234.5", {"1234.5"}},
        {"2,345.5", {"2345.5"}},
        {"12,5", {"12.5"}},
        {"1,5000", {"1.5000"}},
        {"12.000", {"12.000"}},
        {"007", {"7"}},
        {"0,5", {"0.5"}},
        {"0", {"0"}},
        {"1.50", {"1.50"}},
    };
    for (const auto& c : cas) EXPECT_EQ(valeur_nombre(c.texte), c.attendu) << c.texte;
}

// The number checks and the dose checks read digits through one function.
TEST(QuantitesDose, ValeurNombrePartageeAvecLesNombresDesTextes) {
    // Equal addresses prove that both names denote one function, not two that merely agree on some
    // inputs.
    EXPECT_EQ(&assistant::valeur_nombre, &doses::valeur_nombre);
    EXPECT_EQ(assistant::mots_nombres("vingt-et-un"), 21u);
    EXPECT_EQ(assistant::mots_nombres("quatre-vingt-dix-neuf"), 99u);
    EXPECT_EQ(assistant::nombres_du_texte("deux cents"), std::set<std::string>{"2"});
}

// A whole number and a fraction are merged and reduced: 2 ¾ gives (2 × 4 + 3) / 4 = 11/4, and 4/2
// gives 2. A zero denominator or a letter before the fraction leaves the text as it is. With two
// whole numbers before the fraction, only the spaces go: "1 2 3/4" becomes 123/4.
TEST(QuantitesDose, ValeursQuantite) {
    const struct {
        const char* texte;
        Valeurs attendu;
    } cas[] = {
        {"1½", {"3/2"}},
        {"½", {"1/2"}},
        {" 2 ¾ ", {"11/4"}},
        {"1 1/2", {"3/2"}},
        {"3/4", {"3/4"}},
        {"6/4", {"3/2"}},
        {"4/2", {"2"}},
        {"3⁄4", {"3/4"}},
        {"deux", {"2"}},
        {"Une", {"1"}},
        {"one", {"1"}},
        {"THOUSAND", {"1000"}},
        {"environ", {"environ"}},
        {"1/0", {"1/0"}},
        {"a½", {"a½"}},
        {"1 2 3/4", {"123/4"}},
        {"1,500", {"1.500", "1500"}},
        // (w × d + n) past 64 bits: not read as a fraction.
        {"18446744073709551615 1/2", {"184467440737095516151/2"}},
    };
    for (const auto& c : cas) EXPECT_EQ(valeurs_quantite(c.texte), c.attendu) << c.texte;
}

// The given form stays first and the reduced fraction is added unless it is already there: 2.50 is
// 250/100, hence 5/2. Seven decimals, a plain word or a missing integer part add nothing.
TEST(QuantitesDose, FormesEquivalentes) {
    EXPECT_EQ(formes_equivalentes({"0.5"}), (Valeurs{"0.5", "1/2"}));
    EXPECT_EQ(formes_equivalentes({"0.5", "1/2"}), (Valeurs{"0.5", "1/2"}));
    EXPECT_EQ(formes_equivalentes({"2.50"}), (Valeurs{"2.50", "5/2"}));
    EXPECT_EQ(formes_equivalentes({"1.0"}), (Valeurs{"1.0", "1"}));
    EXPECT_EQ(formes_equivalentes({"0.333"}), (Valeurs{"0.333", "333/1000"}));
    EXPECT_EQ(formes_equivalentes({"1.5000000", "environ", ".5"}), (Valeurs{"1.5000000", "environ", ".5"}));
}

// python3's fractions.Fraction reduces the same pairs the same way.
TEST(QuantitesDose, FractionsCommeFractionDePython) {
    // Each output line holds n, d and the expected text, with a whole result printed without a
    // denominator, as fraction_reduite writes it. Error output is merged in so that a failed
    // launch shows up in the message below.
    const auto s = test::lancer(
        test::programme_python() + " -c \"from fractions import Fraction as F\n"
        "for n, d in [(6, 4), (4, 2), (0, 3), (7, 7), (250, 5), (18446744073709551615, 5), (1024, 768), (333, 1000)]:\n"
        "    f = F(n, d)\n"
        "    print(n, d, f.numerator if f.denominator == 1 else str(f.numerator) + '/' + str(f.denominator))\n\" 2>&1");
    std::istringstream lignes(s.texte);
    int vues = 0;
    for (std::uint64_t n, d; lignes >> n >> d;) {
        std::string attendu;
        lignes >> attendu;
        EXPECT_EQ(fraction_reduite(n, d), attendu) << n << "/" << d;
        ++vues;
    }
    // The loop stops at the first line it cannot parse, and would pass without checking anything
    // if Python printed nothing. The count rules that out.
    EXPECT_EQ(vues, 8) << s.texte;
}

// Solid forms such as tablets, sachets and suppositories share one key, so their counts can be
// compared. The micro sign and the Greek mu are different characters and both must give the same
// key. cl keeps its own key, since amounts are not converted here, and a spoon of unstated size is
// neither a teaspoon nor a tablespoon.
TEST(QuantitesDose, UniteCanonique) {
    const struct {
        const char* texte;
        const char* attendu;
    } cas[] = {
        {"Tablets", "prise"},   {"gélules", "prise"},      {"sachet", "prise"},     {"suppositories", "prise"},
        {"comprimés", "prise"}, {"UI", "ui"},              {"IU", "ui"},            {"units", "ui"},
        {"mgs", "mg"},          {"MG", "mg"},              {"grammes", "g"},        {"cc", "ml"},
        {"cl", "cl"},           {"µg", "µg"},              {"μg", "µg"},            {"mcg", "µg"},
        {"gouttes", "goutte"},  {"drops", "goutte"},       {"tsp", "cuillere-a-cafe"},
        {"tablespoonfuls", "cuillere-a-soupe"},           {"cuillerées", "cuillere"}, {"cups", "cup"},
        {"doses", "dose"},      {"grains", "grain"},
    };
    for (const auto& c : cas) EXPECT_EQ(unite_canonique(c.texte), c.attendu) << c.texte;
}

// The first flag is per kilogram, the second per day. " par kgx" shows that the unit must end
// there, and an interval such as every 6 hours is not a daily scope. " et par jour" alone sets
// nothing: the joining word counts only after a per-kilogram part.
TEST(QuantitesDose, SuffixesDose) {
    const struct {
        const char* texte;
        Suffixes attendu;
    } cas[] = {
        {"/kg/j", {true, true}},
        {" par kg", {true, false}},
        {" per kilograms", {true, false}},
        {" par kilogrammes toutes les 6 heures", {true, false}},
        {" au maximum par 24 heures", {false, true}},
        {" daily", {false, true}},
        {" per day", {false, true}},
        {"/24h", {false, true}},
        {" par kgx", {false, false}},
        {" toutes les 6 heures", {false, false}},
        {" et par jour", {false, false}},
    };
    for (const auto& c : cas) EXPECT_EQ(suffixes_dose(c.texte), c.attendu) << c.texte;
}

// "par kg et par jour" is a daily per-kilogram dose: the joining word must
// not lose the per-day part.
TEST(QuantitesDose, ParKgEtParJourGardeLesDeuxPortees) {
    for (const char* texte : {" par kg et par jour", " per kg and per day", "/kg, par jour", "/kg/j"})
        EXPECT_EQ(suffixes_dose(texte), (Suffixes{true, true})) << texte;
}

// The text is what follows the unit. The size of the spoon may come before the food, as in " à
// café de sel", but the cases with level or rases are not accepted, and a preposition with no food
// after it is not enough.
TEST(QuantitesDose, DoseAlimentaire) {
    const struct {
        const char* texte;
        bool attendu;
    } cas[] = {
        {" à café de sel", true},
        {" of sugar", true},
        {" level teaspoon of salt", false},
        {" de Miel", true},
        {" à soupe rases de sucre", false},
        {" de paracétamol", false},
        {" de", false},
        {"", false},
    };
    for (const auto& c : cas) EXPECT_EQ(est_dose_alimentaire(c.texte), c.attendu) << c.texte;
}

}  // namespace
}  // namespace tarvik::doses
