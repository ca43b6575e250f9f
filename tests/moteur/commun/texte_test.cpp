#include "moteur/commun/texte.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include "tests/kit/chemins.h"

namespace tarvik {
namespace {

struct Cas {
    const char* entree;
    const char* attendu;
};

TEST(MinusculesSansAccents, FoldsFrenchLettersAndTurnsEachSeparatorIntoOneSpace) {
    const Cas cas[] = {
        {"L'Été", "l ete"},
        {"Œufs, 12", "oeufs  12"},
        {"Ñandú", "ñandú"},  // only French letters fold
        {"1,5 L", "1 5 l"},
        {"ÇA VA À L'ÉCOLE ?", "ca va a l ecole  "},
        {"Cœur, bœuf et ex æquo", "coeur  boeuf et ex aequo"},
        {"Pièce d'identité, permis de conduire", "piece d identite  permis de conduire"},
        {"Évacuez vers un point haut !", "evacuez vers un point haut  "},
        {"Noël à l'île d'Oléron", "noel a l ile d oleron"},
        {"crème brûlée", "creme brulee"},
        {"ΟΔΟΣ", "οδος"},  // Greek final sigma comes from full lower-casing
        {"straße ÿ ø", "straße ÿ ø"},
        {"\xff\xfe", "  "},  // invalid UTF-8 counts as separators
        {"", ""},
    };
    for (const Cas& c : cas) EXPECT_EQ(minuscules_sans_accents(c.entree), c.attendu) << c.entree;
}

TEST(NormaliserTexte, JoinsTheFoldedWordsWithSingleSpaces) {
    const Cas cas[] = {
        {"  Eau -- minérale ", "eau minerale"},
        {"!!", ""},
        {"Trousse de premiers secours (grande)", "trousse de premiers secours grande"},
        {"Lampe\tfrontale\n", "lampe frontale"},
    };
    for (const Cas& c : cas) EXPECT_EQ(normaliser_texte(c.entree), c.attendu) << c.entree;
}

TEST(ReplierLigatures, WritesOutTheLigaturesOnlyAndListsBothSpellings) {
    const std::vector<std::pair<std::string, std::string>> cas{
        {"Le cœur de l'Œuvre", "Le coeur de l'oeuvre"},
        {"Æsope, cæcum", "aesope, caecum"},
        {"Straße, GROẞ", "Strasse, GROss"},
        {"coeur déjà écrit", "coeur déjà écrit"},
        {"ł ø é \xC3", "ł ø é \xC3"},
        {"", ""},
    };
    for (const auto& [texte, attendu] : cas) EXPECT_EQ(replier_ligatures(texte), attendu) << texte;

    const std::vector<std::pair<std::string, std::vector<std::string>>> formes{
        {"cœur", {"cœur", "coeur"}},
        {"coeur", {"coeur", "cœur"}},
        {"œcoeur", {"œcoeur", "oecoeur", "œcœur"}},
        {"straße", {"straße", "strasse"}},
        {"aesope", {"aesope", "æsope"}},
        {"potable", {"potable"}},
    };
    for (const auto& [mot, attendu] : formes) EXPECT_EQ(formes_ligatures(mot), attendu) << mot;
}

TEST(ReplierAccents, FoldsTheKeywordLettersAndLeavesOnlyWordsAndSingleSpaces) {
    const Cas cas[] = {
        {"Ai-je le droit de cueillir des champignons ?", "ai je le droit de cueillir des champignons"},
        {"Ñandú, José, Ángel, ÿ", "ñandu jose angel y"},  // á í ó ú ÿ fold here, ñ stays
        {"São Tomé à l'Île", "sao tome a l ile"},
        {"a 868 MHz radio", "a 868 mhz radio"},
        {" -- ", ""},
        {"L'Été 2024 !", "l ete 2024"},
        {"Cœur d'ÆSOPE", "coeur d aesope"},
        {"Peña à-côté", "peña a cote"},  // ñ stays, the hyphen separates
        {"São Tomé", "sao tome"},
        {"1,5 mg/kg", "1 5 mg kg"},  // a decimal comma separates the digits
        {"Ìle Òrbe", "ìle òrbe"},    // ì and ò stay while í and ó fold
        {"ÀÁÂÃÄ ÈÉÊË ÍÎÏ ÓÔÖ ÙÚÛÜ Ÿ", "aaaaa eeee iii ooo uuuu y"},
        {"å ì ñ ò õ ø ý ð þ ß", "å ì ñ ò õ ø ý ð þ ß"},
        {"6÷2 « x » — y’z", "6 2 x y z"},
        {"Ⅻ ٣ ²", "ⅻ ٣ ²"},  // Unicode numbers are kept
        {"\u00a0\u2003 ;:!? ", ""},
    };
    for (const Cas& c : cas) EXPECT_EQ(replier_accents(c.entree), c.attendu) << c.entree;
}

// The pages fold what is typed in a search box the same way (ui/src/lib/
// texte.ts, checked against the same cases by tests/ui/plis_test.mjs).
TEST(ReplierAccents, FoldsTheCasesTheInterfaceFoldsAlike) {
    std::ifstream f(tarvik::test::donnees_test() + "/texte/plis.json");
    ASSERT_TRUE(f) << "tests/donnees/texte/plis.json";
    const auto cas = nlohmann::json::parse(f);
    ASSERT_GT(cas.size(), 10u);
    for (const auto& c : cas)
        EXPECT_EQ(replier_accents(c[0].get<std::string>()), c[1].get<std::string>()) << c[0].get<std::string>();
}

TEST(EstUtf8Valide, RefusesEveryIllFormedSequence) {
    struct Cas {
        std::string texte;
        bool valide;
    };
    const Cas cas[] = {
        {"", true},
        {"réglages œuf 🙂", true},
        {"\xC3", false},              // cut sequence
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"a\xFF" "b", false},
    };
    for (const auto& c : cas) EXPECT_EQ(est_utf8_valide(c.texte), c.valide) << c.texte;
}

TEST(RognerBlancs, TrimsUnicodeWhiteSpaceAndCountsCharacters) {
    EXPECT_EQ(rogner_blancs("\u00a0 code secret\t\u2003\n"), "code secret");
    EXPECT_EQ(rogner_blancs("  "), "");
    EXPECT_EQ(rogner_blancs("é"), "é");
    EXPECT_EQ(nombre_caracteres("élève12"), 7u);  // characters, not bytes
    EXPECT_TRUE(contient_blanc("a\u2003b"));
    EXPECT_TRUE(contient_blanc("a b"));
    EXPECT_FALSE(contient_blanc("élève@exemple.fr"));
    EXPECT_FALSE(contient_blanc(""));
    for (const char* blanc : {"", " \t\r\n", "\u00a0", "\u2003\u202f\u3000", "\u2028"})
        EXPECT_TRUE(est_blanc(blanc)) << blanc;
    for (const char* texte : {"\u00a0x\u00a0", "\u200b", "\xff"})  // a zero-width space is no white space
        EXPECT_FALSE(est_blanc(texte)) << texte;
}

TEST(Minuscules, LowerCasesEveryScriptAndKeepsAccents) {
    const Cas cas[] = {
        {"Câble USB-C", "câble usb-c"},
        {"ŒUFS EN POUDRE", "œufs en poudre"},
        {"ΟΔΟΣ ΣΟΦΟΣ", "οδος σοφος"},  // final sigma at each word's end
        {"", ""},
        {"Pet FOOD 24/7 @[Zz]_`{}", "pet food 24/7 @[zz]_`{}"},  // plain ASCII: only A-Z change
    };
    for (const Cas& c : cas) EXPECT_EQ(minuscules(c.entree), c.attendu) << c.entree;
}

TEST(ReduireBlancs, MakesEachRunOneSpaceAndTrimsBothEnds) {
    const Cas cas[] = {
        {"  Groupe \t de\n\n secours  ", "Groupe de secours"},
        {"a\u00a0\u2003b", "a b"},  // Unicode white space counts
        {"\t \n", ""},
        {"sans", "sans"},
        {"a\xff  b", "a\xff b"},  // an invalid byte is kept as it is
    };
    for (const Cas& c : cas) EXPECT_EQ(reduire_blancs(c.entree), c.attendu) << c.entree;
}

TEST(EstAlphanumerique, LettersAndDigitsOfAnyScript) {
    for (char32_t c : {U'a', U'Z', U'7', U'é', U'ß', U'Ω', U'\u0663', U'²'}) EXPECT_TRUE(est_alphanumerique(c)) << int(c);
    for (char32_t c : {U' ', U'-', U'\'', U'(', U'\u00a0', U'€', U'@', U'[', U'`', U'{', U'_', U'/', U':'})
        EXPECT_FALSE(est_alphanumerique(c)) << int(c);
}

}  // namespace
}  // namespace tarvik
