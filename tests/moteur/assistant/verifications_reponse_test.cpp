/*
 * Checks what is drawn from an answer's text before it is shown: the excerpts it cites, the
 * numbers and doses that nothing backs, the sentences that decline to answer, and the wording of a
 * source. A citation is the 1-based place of a passage in the list given, so the order of the
 * passages matters in each case. Doses are held to a stricter rule than plain numbers: they need a
 * cited passage other than the household sheet.
 */
#include "moteur/assistant/verifications_reponse.h"

#include <gtest/gtest.h>

namespace tarvik::assistant {
namespace {

using bibliotheque::Passage;
using foyer::Territoire;
using Numeros = std::vector<std::uint64_t>;
using Textes = std::vector<std::string>;

// Builds an excerpt with the fixed title "Guide". The document_id matters to the checks: "foyer"
// marks the household sheet, which may back a number but not a dose.
Passage passage(std::string texte, std::optional<std::int32_t> annee = std::nullopt,
                std::optional<std::int64_t> page = std::nullopt, std::string document_id = "guide") {
    Passage p;
    p.document_id = std::move(document_id);
    p.titre = "Guide";
    p.annee = annee;
    p.page = page;
    p.texte = std::move(texte);
    return p;
}

TEST(VerificationsReponse, CitedExcerpts) {
    // The 6 passed below is the number of excerpts, so 0 and 12 are dropped. Results come sorted
    // and without repeats: "[2; 5] [5,2]" gives 2 and 5. A number too long for 64 bits is skipped
    // without losing the [3] after it.
    const std::pair<const char*, Numeros> cas[] = {
        {"Voir [1] puis [3, 4", {1, 3, 4}},  // cut at the end of the text
        {"[0] et [12]", {}},
        {"[2; 5] [5,2]", {2, 5}},
        {"[6 - 1]", {1, 6}},  // reversed: its two ends
        {"[99999999999999999999999] [3]", {3}},
        {"[ 2]", {}},
        {"sans marqueur", {}},
    };
    for (const auto& [texte, attendu] : cas) EXPECT_EQ(numeros_cites(texte, 6), attendu) << texte;
}

// "[2-4]" cited 2 and 4 only: passage 3's doses then backed nothing and the
// answer could be withheld for a dose its own middle excerpt gives.
TEST(VerificationsReponse, ARangeCitesTheExcerptsBetweenItsEnds) {
    EXPECT_EQ(numeros_cites("Voir [2-4].", 6), (Numeros{2, 3, 4}));
    EXPECT_EQ(numeros_cites("[1-3, 5]", 6), (Numeros{1, 2, 3, 5}));
    Numeros vingt_et_un;
    for (std::uint64_t n = 1; n <= 21; ++n) vingt_et_un.push_back(n);
    // 21 numbers is the widest range that is filled in. The 40 excerpts keep the other limit, the
    // number of excerpts, out of these two cases.
    EXPECT_EQ(numeros_cites("[1-21]", 40), vingt_et_un);
    EXPECT_EQ(numeros_cites("[1-22]", 40), (Numeros{1, 22}));  // wider: its two ends
    // Six numbers wide, so it is filled in, then cut at the last excerpt: 7, 8 and 9 do not exist.
    EXPECT_EQ(numeros_cites("[4-9]", 6), (Numeros{4, 5, 6}));

    // Only the middle passage gives the dose, so the answer is backed only if the range reaches 2.
    const std::vector<Passage> p{passage("Rien."), passage("Paracétamol : 1 g par prise."), passage("Rien.")};
    EXPECT_TRUE(verifier_reponse(Territoire::france, "Prenez 1 g de paracétamol [1-3].", "", p).doses_non_sourcees.empty());
}

TEST(VerificationsReponse, UnsourcedNumbers) {
    struct Cas {
        const char* nom;
        Territoire territoire;
        const char* reponse;
        const char* question;
        std::vector<Passage> passages;
        // The numbers as normalised for the territory, without their unit and each one once:
        // "1,500" is the decimal 1.500 in France and 1500 in the United States, and a 3 written
        // twice is listed once.
        Textes attendu;
    };
    // A passage's page or year backs a bare number but not one with a unit: "page 12" passes on
    // page 12, "12 mg" does not, unless the question itself said 12 mg. Phone numbers pass without
    // any passage. A passage need not be cited here: "7 jours." backs the 7 g of an answer without
    // markers, the unit not being compared.
    const Cas cas[] = {
        {"numero a tirets", Territoire::etats_unis, "Call 1 800 222 1222 [2]. Or (800) 222-1222, or call 911.", "",
         {passage("Poison help."), passage("Call for help.")}, {}},
        {"numero francais", Territoire::france, "Appelez le 15 ou le 112.", "", {}, {}},
        {"page", Territoire::etats_unis, "See page 12 [1].", "", {passage("Boil water.", std::nullopt, 12)}, {}},
        {"page et unite", Territoire::etats_unis, "Take 12 mg [1].", "", {passage("Boil water.", std::nullopt, 12)},
         {"12"}},
        {"dans la question", Territoire::etats_unis, "Take 12 mg [1].", "Is 12 mg safe?",
         {passage("Boil water.", std::nullopt, 12)}, {}},
        {"annee", Territoire::france, "Selon le guide de 2019 [1].", "", {passage("Eau.", 2019)}, {}},
        {"annee et unite", Territoire::france, "Prenez 2019 mg [1].", "", {passage("Eau.", 2019)}, {"2019"}},
        {"liste numerotee", Territoire::etats_unis, "1. Boil water for 1 minute [1]", "",
         {passage("Boil for 1 minute.")}, {}},
        {"premiere variante", Territoire::france, "Prenez 1,500 g puis 7 g.", "", {passage("7 jours.")}, {"1.500"}},
        {"derniere variante", Territoire::etats_unis, "Store 1,500 gallons, then 3 more, then 3.", "", {}, {"1500", "3"}},
        {"foyer compris", Territoire::france, "Vous êtes 4 [1].", "", {passage("Membres : 4.", std::nullopt, std::nullopt, "foyer")},
         {}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(nombres_non_sources(c.territoire, c.reponse, c.question, c.passages), c.attendu) << c.nom;
}

TEST(VerificationsReponse, TheHouseholdSheetBacksNoDose) {
    // Both passages have the same text, so the document_id alone makes the difference between the
    // results below.
    const std::vector<Passage> p{passage("Paracétamol : 1 g par prise.", std::nullopt, std::nullopt, "foyer"),
                                 passage("Paracétamol : 1 g par prise.")};
    // The cited sheet gives this very dose and it is still reported, with the substance in
    // brackets after it.
    EXPECT_EQ(verifier_reponse(Territoire::france, "Prenez 1 g de paracétamol [1].", "", p).doses_non_sourcees,
              Textes{"1 g (paracétamol)"});
    // Adding [2] is enough: one cited passage that is not the household sheet backs the dose.
    EXPECT_TRUE(verifier_reponse(Territoire::france, "Prenez 1 g de paracétamol [1][2].", "", p).doses_non_sourcees.empty());
    // An excerpt that is not cited backs nothing either.
    EXPECT_EQ(verifier_reponse(Territoire::france, "Prenez 1 g de paracétamol.", "", p).doses_non_sourcees,
              Textes{"1 g (paracétamol)"});
}

TEST(VerificationsReponse, NonAnswers) {
    // The curly and the straight apostrophe are both recognised, as are the two spellings of
    // self-defense. A citation turns the same sentence into an answer: with "[1]" it is no longer
    // a non-answer. The sentences sought depend on the territory, so the English one means nothing
    // for France.
    const std::tuple<Territoire, const char*, bool> cas[] = {
        {Territoire::etats_unis, "I don\u2019t have a source to answer this question.", true},
        {Territoire::etats_unis, "I don\u2019t have a source to answer this question [1].", false},
        {Territoire::royaume_uni, "I CAN'T MAKE A DIAGNOSIS.", true},
        {Territoire::royaume_uni, "I cannot make a diagnosis here.", true},
        {Territoire::etats_unis, "I can\u2019t answer questions about self-defense law.", true},
        {Territoire::royaume_uni, "I can't answer questions about self-defence.", true},
        {Territoire::france, "Je ne peux pas poser de diagnostic.", true},
        {Territoire::france, "JE NE PEUX PAS POSER DE DIAGNOSTIC", false},
        {Territoire::france, "Je n'ai pas de source pour répondre.", true},
        {Territoire::france, "I don't have a source to answer.", false},
        {Territoire::etats_unis, "Boil water for 1 minute.", false},
    };
    for (const auto& [territoire, reponse, attendu] : cas) EXPECT_EQ(est_non_reponse(territoire, reponse), attendu) << reponse;
}

TEST(VerificationsReponse, SourceReference) {
    Passage p = passage("", 2019, 12);
    p.repere = "ch. 3";
    // Year, page and repere each follow the title only when present.
    EXPECT_EQ(bibliotheque::reference_source(p), "Guide (2019), p. 12, ch. 3");
    EXPECT_EQ(bibliotheque::reference_source(passage("")), "Guide");
    p.annee.reset();
    // Without a year its brackets go too, and the comma before the page stays.
    EXPECT_EQ(bibliotheque::reference_source(p), "Guide, p. 12, ch. 3");
}

}  // namespace
}  // namespace tarvik::assistant
