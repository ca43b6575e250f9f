/*
 * Checks the pattern that finds a quantity and its unit in running text, once through our wrapper
 * and once against Python's own engine. The first test pins the text of the four groups for each
 * phrase, the second only where the match starts and ends. Both look at the first match in the
 * text, and the second needs a Python interpreter to run.
 */
#include "moteur/unites/motif_quantite.h"

#include <gtest/gtest.h>

#include "tests/kit/outils_externes.h"

namespace tarvik::unites {
namespace {

using Groupes = std::vector<std::optional<std::string>>;

TEST(MotifQuantite, FindsQuantitiesRangesAndPerWords) {
    // A word added to or dropped from the list changes this count, so the change cannot pass
    // unnoticed.
    EXPECT_EQ(mots_unites().size(), 47u);
    struct Cas {
        const char* texte;
        std::optional<Groupes> groupes;  // debut, fin, par, unite; none: no match
    };
    const auto n = std::nullopt;
    // Groups keep the text as written, with its spaces and capitals: `3 / 4`, `Miles`. A unit must
    // end where the word ends, so `5 ozone` gives nothing, while the full stop of `5 oz.` is
    // simply left out.
    const Cas cas[] = {
        {"2 to 3 quarts", Groupes{"2", "3", n, "quarts"}},
        {"add 1/2 cup of rice", Groupes{"1/2", n, n, "cup"}},
        {"3 / 4 tsp", Groupes{"3 / 4", n, n, "tsp"}},
        {"1,5 gallon", Groupes{"1,5", n, n, "gallon"}},
        {"per pound", Groupes{n, n, "per", "pound"}},
        {"a pound", Groupes{n, n, "a", "pound"}},
        {"chaque once", Groupes{n, n, "chaque", "once"}},
        {"5 ozone", std::nullopt},
        {"5 oz.", Groupes{"5", n, n, "oz"}},
        {"3 fluid ounces", Groupes{"3", n, n, "fluid ounces"}},
        {"98.6 °F", Groupes{"98.6", n, n, "°F"}},
        {"98.6 ° f", Groupes{"98.6", n, n, "° f"}},
        {"2 à 3 pieds", Groupes{"2", "3", n, "pieds"}},
        {"10–12 Miles", Groupes{"10", "12", n, "Miles"}},
        {"40 DEGRÉS FAHRENHEIT", Groupes{"40", n, n, "DEGRÉS FAHRENHEIT"}},
        {"12 lbs", Groupes{"12", n, n, "lbs"}},
        // Thousands groups are one number, not "500,000" after "1,".
        {"1,500,000 feet", Groupes{"1,500,000", n, n, "feet"}},
        {"1,500 to 2,000.5 feet", Groupes{"1,500", "2,000.5", n, "feet"}},
        {"1,5 pied", Groupes{"1,5", n, n, "pied"}},
        {"pourpound", std::nullopt},
        {"2 litres", std::nullopt},
    };
    for (const auto& k : cas) {
        const auto c = motif_quantite_unite().premiere(k.texte);
        // Stops here on a mismatch, because the comparison below reads the expected groups, which
        // do not exist for a phrase meant not to match.
        ASSERT_EQ(c.has_value(), k.groupes.has_value()) << k.texte;
        if (c) {
            EXPECT_EQ(c->groupes, *k.groupes) << k.texte;
        }
    }
}

// Python's own regular expressions, given the same pattern text, find the
// same spans: the pattern means what it says, not what our wrapper makes of it.
TEST(MotifQuantite, PythonReadsThePatternTheSameWay) {
    const std::vector<std::string> textes{"2 to 3 quarts", "1/2 cup", "per pound", "5 ozone", "5 oz.",
                                          "3 fluid ounces", "98.6 °F", "10 - 12 ft", "each yard",
                                          "1,500,000 feet", "1,5 pied", "12,345 cups"};
    // Python counts characters and our spans count bytes, so the script encodes the text before
    // each end and prints its length. `98.6 °F` is 7 characters but ends at byte 8.
    const std::string script =
        "import re, sys\n"
        "p = re.compile(sys.argv[1])\n"
        "for t in sys.argv[2:]:\n"
        "    m = p.search(t)\n"
        "    print('-' if not m else '%d %d' % (len(t[:m.start()].encode()), len(t[:m.end()].encode())))\n";
    std::string commande = test::programme_python() + " -c " + test::guillemets(script) + " " +
                           test::guillemets(source_motif_quantite_unite());
    for (const auto& t : textes) commande += " " + test::guillemets(t);
    const auto sortie = test::lancer(commande);
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
    std::string attendu;
    for (const auto& t : textes) {
        const auto c = motif_quantite_unite().premiere(t);
        // Must follow the script's own output to the letter, one line a text, since the two are
        // compared as a whole.
        attendu += (c ? std::to_string(c->debut) + " " + std::to_string(c->fin) : std::string("-")) + "\n";
    }
    EXPECT_EQ(sortie.texte, attendu);
}

}  // namespace
}  // namespace tarvik::unites
