/*
 * Checks the text helpers behind an assistant's information sheet: matching a question against
 * keywords, wording dates, notes and numbers in French or English, collecting sections, and
 * reading a household's territory from its settings. Most tests walk a local table of cases and
 * put the case in the failure message, so one run shows which rows broke. The expected strings are
 * exact, down to commas and ellipses. Errors are compared by their message through
 * `test::message_de`. The last two tests need a database, which they open themselves, so nothing
 * is shared from one test to the next.
 */
#include "moteur/assistant/fiche_textes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/ouverture.h"
#include "tests/kit/kit.h"

namespace tarvik::assistant {
namespace {

// The question as the sheet assembly hands it over: its words, and the
// same words between spaces.
bool evoque(std::string_view question, std::vector<std::string_view> mots_cles) {
    std::vector<std::string> mots;
    // `find` returns `npos` after the last word; `std::min` turns that into the end of the text,
    // and `fin + 1` then stops the loop. Two spaces in a row would give an empty word, and an
    // empty question gives no words.
    for (std::size_t debut = 0; debut < question.size();) {
        const auto fin = std::min(question.find(' ', debut), question.size());
        mots.emplace_back(question.substr(debut, fin - debut));
        debut = fin + 1;
    }
    // The added spaces let a phrase be found as a whole at either end of the question: "first aid"
    // becomes " first aid ", while "first aider" still does not match.
    return question_evoque(mots, " " + std::string(question) + " ", mots_cles);
}

// The keyword's shape picks the rule. With a space inside it is a phrase of whole words; with a
// final period it is one exact word, so "dlc." takes "dlc" but not "dlcs"; otherwise it is the
// start of a word, so "medic" takes "medicament" but not "premedication". Matching is
// case-sensitive, so the question has to arrive in lower case.
TEST(FicheTextes, KeywordsArePhrasesWholeWordsOrWordStarts) {
    struct Cas {
        std::string_view cle;
        std::string_view question;
        bool evoque;
    };
    const Cas cas[] = {
        {"first aid", "where is the first aid kit", true},
        {"first aid", "where is the firstaid kit", false},
        {"first aid", "the first aider is here", false},
        {"first aid", "first aid", true},
        {"dlc.", "la dlc du lait", true},
        {"dlc.", "les dlcs du lait", false},
        {"dlc.", "dlc. du lait", false},
        {"peremp", "date de peremption", true},
        {"peremp", "date imperemptive", false},
        {"ill.", "is he ill", true},
        {"ill.", "illness at home", false},
        {"medic", "which medicament", true},
        {"medic", "his medication", true},
        {"medic", "premedication", false},
        {"medic", "Medication", false},
        // A phrase keeps its final period: it is a phrase before a whole word.
        {"first aid.", "the first aid kit", false},
    };
    for (const auto& k : cas)
        EXPECT_EQ(evoque(k.question, {k.cle}), k.evoque) << '"' << k.cle << "\" in \"" << k.question << '"';

    EXPECT_TRUE(evoque("his medication", {"eau", "first aid", "medic"})) << "any keyword of the list";
    // The period makes "medic." an exact word, so "medication" no longer counts.
    EXPECT_FALSE(evoque("his medication", {"eau", "first aid", "medic."}));
    EXPECT_FALSE(evoque("his medication", {}));
}

TEST(FicheTextes, RelativeDaysInBothLanguages) {
    const auto aujourd_hui = foyer::lire_date_iso("2025-02-26");
    // Stops here on failure, because the value is dereferenced below.
    ASSERT_TRUE(aujourd_hui);
    struct Cas {
        std::string_view date;
        std::string_view francais;
        std::string_view anglais;
    };
    // The dates cross a month end and a leap day: 26 February to 3 March 2025 is 5 days, and 26
    // February 2024 is 366 days back because 29 February lies between. A time after the date does
    // not change the count. Text that is not a real date gives an empty string, not an error.
    const Cas cas[] = {
        {"2025-02-26", "aujourd'hui", "today"},
        {"2025-02-27", "demain", "tomorrow"},
        {"2025-02-28", "dans 2 jours", "in 2 days"},
        {"2025-03-03", "dans 5 jours", "in 5 days"},
        {"2025-02-25", "dépassé de 1 jour", "1 day ago"},
        {"2025-02-23", "dépassé de 3 jours", "3 days ago"},
        {"2024-02-26", "dépassé de 366 jours", "366 days ago"},
        {"2025-02-27 08:30", "demain", "tomorrow"},
        {"2025-13-40", "", ""},
        {"", "", ""},
        {"demain", "", ""},
    };
    for (const auto& k : cas) {
        EXPECT_EQ(jours_relatifs(*aujourd_hui, false, k.date), k.francais) << k.date;
        EXPECT_EQ(jours_relatifs(*aujourd_hui, true, k.date), k.anglais) << k.date;
    }
    // With the smallest 64-bit integer as today, the gap is out of range: the call must fail and
    // quote the date, not return a wrapped count.
    const auto loin = test::message_de([] { jours_relatifs(std::numeric_limits<std::int64_t>::min(), false, "2025-01-01"); });
    EXPECT_EQ(loin, "écart de dates hors limites : 2025-01-01");
}

TEST(FicheTextes, ShortTextIsOneLineCutAfter240Characters) {
    // A run of spaces, tabs or line breaks becomes one space, and both ends are trimmed, so a
    // blank note comes out empty.
    EXPECT_EQ(texte_court("  Ranger les piles\nau sec,   loin\r\n\tdu  four. \n"), "Ranger les piles au sec, loin du four.");
    EXPECT_EQ(texte_court(" \n "), "");

    // Characters, not bytes: "é" takes two bytes and the fire emoji four.
    const std::string note = test::repete("é🔥", 150);
    ASSERT_EQ(nombre_caracteres(note), 300u);
    // The ellipsis comes on top of the 240 characters kept: 120 pairs of two, then "…", 241 in
    // total.
    EXPECT_EQ(texte_court(note), test::repete("é🔥", 120) + "…");

    // These 240 characters take 720 bytes, so a limit counted in bytes would cut them.
    const std::string juste = test::repete("€", 240);
    EXPECT_EQ(texte_court(juste), juste) << "240 characters are kept whole";
    // The count is taken once the white space is joined.
    const std::string espacee = test::repete("a", 120) + "\n\n   " + test::repete("b", 119);
    // Raw, the text has 120 + 5 + 119 = 244 characters; joined, it has 240 and stays whole. One
    // more letter makes 241, and that letter gives way to the ellipsis.
    EXPECT_EQ(texte_court(espacee), test::repete("a", 120) + " " + test::repete("b", 119));
    EXPECT_EQ(texte_court(espacee + "c"), test::repete("a", 120) + " " + test::repete("b", 119) + "…");
}

TEST(FicheTextes, ShortNumbersRoundHalvesAwayFromZero) {
    // 2.25 is exact in binary: a true half, it goes up. 2.05 is stored
    // just below 2.05, but its tenths (2.05 × 10) come out as exactly 20.5:
    // it reads as the half it was typed as and goes up too, to 2.1.
    struct Cas {
        double nombre;
        std::string francais;
        std::string anglais;
    };
    // One decimal is kept and a zero decimal is dropped, so 1.96 rounds to 2.0 and reads "2". A
    // negative that rounds to zero loses its sign. 1e20 is beyond a 64-bit integer, yet must be
    // written in full digits without an exponent.
    const Cas cas[] = {
        {2.0, "2", "2"},        {2.25, "2,3", "2.3"},   {0.04, "0", "0"},       {-2.25, "-2,3", "-2.3"},
        {2.05, "2,1", "2.1"},   {-0.04, "0", "0"},      {1.96, "2", "2"},       {7.5, "7,5", "7.5"},
        {0.05, "0,1", "0.1"},   {-0.05, "-0,1", "-0.1"}, {12345.67, "12345,7", "12345.7"},
        {-3.0, "-3", "-3"},     {1e20, "100000000000000000000", "100000000000000000000"},
    };
    for (const auto& k : cas) {
        EXPECT_EQ(nombre_court(false, k.nombre), k.francais) << k.nombre;
        EXPECT_EQ(nombre_court(true, k.nombre), k.anglais) << k.nombre;
    }
}

TEST(FicheTextes, ShortNumberRefusesWhatIsNotANumber) {
    // The message is the same French text whichever language is asked for.
    EXPECT_EQ(test::message_de([] { nombre_court(false, std::nan("")); }), "nombre impossible à écrire : nan");
    EXPECT_EQ(test::message_de([] { nombre_court(true, -std::numeric_limits<double>::infinity()); }),
              "nombre impossible à écrire : -inf");
}

TEST(FicheTextes, SectionsKeepTheirOrder) {
    std::vector<SectionFiche> sections;
    // Sections with the same title are not merged, and one without lines is still kept.
    ajouter_section(sections, {"Lieux du foyer :", {"- a", "- b"}});
    ajouter_section(sections, {"Membres :", {}});
    ajouter_section(sections, {"Lieux du foyer :", {"- c"}});
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].lignes, (std::vector<std::string>{"- a", "- b"}));
    EXPECT_EQ(sections[1].titre, "Membres :");
    EXPECT_EQ(sections[2].lignes, (std::vector<std::string>{"- c"}));
}

// France is the fallback when the territory is missing or unreadable. There the subdivision comes
// from "departement" and the zone stays empty; for the other two countries they come from "etat"
// and "comte". Leftover settings of another country are ignored, and " UK " shows that case and
// outer spaces do not matter.
TEST(FicheTextes, HouseholdTerritoryFromItsSettings) {
    using Reglages = std::map<std::string, std::string>;
    struct Cas {
        const char* nom;
        Reglages reglages;
        foyer::Territoire pays;
        std::optional<std::string> subdivision;
        std::optional<std::string> zone;
    };
    const Cas cas[] = {
        {"nothing set", {}, foyer::Territoire::france, std::nullopt, std::nullopt},
        {"no territory, a state left over",
         {{"etat", "TX"}, {"comte", "Travis"}, {"departement", "2A"}},
         foyer::Territoire::france, "2A", std::nullopt},
        {"France chosen", {{"territoire", "fr"}, {"departement", "33"}, {"etat", "WLS"}},
         foyer::Territoire::france, "33", std::nullopt},
        {"United States", {{"territoire", "us"}, {"etat", "TX"}, {"comte", "Travis"}, {"departement", "75"}},
         foyer::Territoire::etats_unis, "TX", "Travis"},
        {"United States, no state yet", {{"territoire", "us"}}, foyer::Territoire::etats_unis, std::nullopt,
         std::nullopt},
        {"Wales without its council", {{"territoire", " UK "}, {"etat", "WLS"}}, foyer::Territoire::royaume_uni,
         "WLS", std::nullopt},
        {"United Kingdom, a council only", {{"territoire", "uk"}, {"comte", "Cardiff"}},
         foyer::Territoire::royaume_uni, std::nullopt, "Cardiff"},
        {"unreadable territory", {{"territoire", "de"}, {"etat", "TX"}, {"departement", "69"}},
         foyer::Territoire::france, "69", std::nullopt},
    };
    for (const auto& k : cas) {
        // A new database per case keeps one case's settings out of the next.
        auto c = foyer::ouvrir_base_foyer();
        for (const auto cle : {"territoire", "etat", "comte", "departement"}) {
            const auto valeur = k.reglages.find(cle);
            foyer::ecrire_reglage(c, cle,
                                  valeur == k.reglages.end() ? std::nullopt : std::optional<std::string_view>(valeur->second));
        }
        const auto t = territoire_du_foyer(c);
        EXPECT_EQ(t.pays, k.pays) << k.nom;
        EXPECT_EQ(t.subdivision, k.subdivision) << k.nom;
        EXPECT_EQ(t.zone, k.zone) << k.nom;
        const auto departement = k.reglages.find("departement");
        // The department is read whatever the territory: the United States case still returns
        // "75".
        EXPECT_EQ(departement_du_foyer(c),
                  departement == k.reglages.end() ? std::nullopt : std::optional<std::string>(departement->second))
            << k.nom;
    }
}

TEST(FicheTextes, DatabaseErrorsComeBackUnchanged) {
    // This database has no tables, so SQLite's own message must come through instead of passing
    // for a setting that is absent.
    auto vide = base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation);
    EXPECT_EQ(test::message_de([&] { departement_du_foyer(vide); }), "no such table: reglages");
    EXPECT_EQ(test::message_de([&] { territoire_du_foyer(vide); }), "no such table: reglages");
}

}  // namespace
}  // namespace tarvik::assistant
