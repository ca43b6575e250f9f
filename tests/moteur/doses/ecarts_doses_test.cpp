/*
 * Checks how ecarts_de_doses gathers the doses of the cited passages by subject, merges them by
 * document and reports a subject when documents disagree on it. Citation numbers count from 1 in
 * the order of the passage vector, and come back in each version to show where its values were
 * found. Two small builders make passages and expected versions with matching titles, so that
 * whole results can be compared by equality. The later tests cover boiling times, the reading of
 * numbers and the patterns themselves.
 */
#include "moteur/doses/ecarts_doses.h"

#include <gtest/gtest.h>

#include "moteur/unites/motif_quantite.h"
#include "tests/kit/pcre2test.h"

namespace tarvik::doses {
namespace {

using bibliotheque::Passage;
using Numeros = std::vector<std::uint64_t>;

// The title is built before document_id is moved from; in the other order it would be made from a
// string whose content is no longer known.
Passage passage(std::string document_id, std::string texte, std::optional<std::int32_t> annee = std::nullopt) {
    Passage p;
    p.titre = "Titre de " + document_id;
    p.document_id = std::move(document_id);
    p.annee = annee;
    p.texte = std::move(texte);
    return p;
}

// The title must be formed exactly as passage() forms it, or equality fails on the title alone.
// document_id is copied here because the same list reads it twice.
VersionEcart version(std::string document_id, std::vector<std::string> valeurs, Numeros numeros,
                     std::optional<std::int32_t> annee = std::nullopt) {
    return {document_id, "Titre de " + document_id, annee, std::move(valeurs), std::move(numeros)};
}

// The default citations suit vectors of up to three passages. With two passages, number 3 points
// past the end and is ignored.
std::vector<EcartDose> ecarts(bool anglais, const char* question, const std::vector<Passage>& p,
                              const Numeros& cites = {1, 2, 3}) {
    return ecarts_de_doses(anglais, question, p, cites);
}

// Passages 1 and 3 come from the same document and give the same dose, so they form one version
// with numbers {1, 3}. The subject is expressed in mg, where 1 g counts as 1000 and differs from
// 500, but each value stays as the document wrote it. The document without a year comes after the
// dated one.
TEST(EcartsDoses, TwoDocumentsThatDisagreeListEveryVersionNewestFirst) {
    const std::vector<Passage> p{
        passage("b-guide", "Paracétamol : 500 mg par prise.", 2019),
        passage("a-fiche", "Adulte : 1 g de paracétamol."),
        passage("b-guide", "Le paracétamol se donne à 500 mg, jamais plus.", 2019),
    };
    const std::vector<EcartDose> attendu{
        {"Paracétamol, mg", {version("b-guide", {"500 mg"}, {1, 3}, 2019), version("a-fiche", {"1 g"}, {2})}}};
    EXPECT_EQ(ecarts(false, "Quelle dose de paracétamol ?", p), attendu);
    // A number given twice is processed twice, with no visible effect.
    EXPECT_EQ(ecarts(false, "Quelle dose de paracétamol ?", p, {3, 1, 1, 2, 3}), attendu);
    // Equal years fall back on the document id.
    const std::vector<Passage> memes_annees{passage("z", "Paracétamol : 1 g.", 2020), passage("y", "Paracétamol : 2 g.", 2020),
                                            passage("x", "Paracétamol : 3 g.", 2018)};
    const auto e = ecarts(false, "paracétamol", memes_annees);
    // The sizes are checked with ASSERT because the lines below index into the vectors and must
    // not run on shorter ones.
    ASSERT_EQ(e.size(), 1u);
    ASSERT_EQ(e[0].versions.size(), 3u);
    EXPECT_EQ(e[0].versions[0].document_id, "y");
    EXPECT_EQ(e[0].versions[1].document_id, "z");
    EXPECT_EQ(e[0].versions[2].document_id, "x");
}

TEST(EcartsDoses, NothingToCompare) {
    const std::vector<Passage> p{passage("a", "Paracétamol : 500 mg."), passage("b", "Paracétamol : 2 g.")};
    // Numbers start at 1, so 0 is no passage, and 3 and 7 lie past the end of two passages.
    // Nothing is left to compare.
    EXPECT_TRUE(ecarts(false, "paracétamol ?", p, {0, 3, 7}).empty());
    EXPECT_TRUE(ecarts(false, "Comment se laver les mains ?", p).empty());
    // A document that gives two different doses does not disagree with itself; it takes a second
    // document.
    EXPECT_TRUE(ecarts(false, "paracétamol ?", {passage("a", "Paracétamol : 500 mg. Paracétamol : 1 g.")}, {1}).empty());
    // The question's medicines only: ibuprofen is not asked about.
    EXPECT_TRUE(ecarts(false, "ibuprofène ?", p).empty());
}

// Each case: two documents, each "<medicine> : <text>."; the subject in
// which they disagree, or none.
TEST(EcartsDoses, WhenTwoDocumentsAgree) {
    // a and b are the texts placed after the medicine's name. sujet is the exact expected heading:
    // the medicine with a capital, the unit, then the per-kg and per-day scope if there is one.
    struct Cas {
        bool anglais;
        const char* a;
        const char* b;
        const char* sujet;  // nullptr: they agree, or say nothing comparable
    };
    // Values are converted within a unit family (1 cl is 10 ml, 1000 µg is 1 mg), and ranges agree
    // as soon as they touch: 500 à 1000 mg meets 1 g, while 1 à 2 comprimés does not reach 3. A
    // gap of 0,0000001 is taken as equal, a gap of 0,0001 is not. Doses of different scope, such
    // as mg/kg/j and mg par jour, are not compared at all, and neither are a teaspoon and a spoon
    // of no stated size.
    const Cas cas[] = {
        {false, "1 g", "1000 mg", nullptr},
        {false, "500 mg", "1 g", "Paracétamol, mg"},
        {false, "500 à 1000 mg", "1 g", nullptr},
        {false, "1 à 2 comprimés", "3 comprimés", "Paracétamol, comprimés"},
        {false, "500 mg à 1 g", "1 g", nullptr},
        {false, "500 mg à 1 g", "2 g", "Paracétamol, mg"},
        {false, "0,5 mg", "0,5000001 mg", nullptr},
        {false, "0,5 mg", "0,5001 mg", "Paracétamol, mg"},
        {false, "2 gélules", "1 capsule", "Paracétamol, gélules"},
        {false, "1000 µg", "1 mg", nullptr},
        {false, "1 cl", "10 ml", nullptr},
        {false, "5 cc", "10 ml", nullptr},  // "cc" is no French unit
        {true, "5 cc", "10 ml", "Acetaminophen, mL"},
        {true, "1 softgel", "2 capsules", "Acetaminophen, capsules"},
        {false, "10 mg/kg/j", "500 mg par jour", nullptr},
        {false, "10 mg/kg/j", "15 mg/kg par jour", "Paracétamol, mg par kg par jour"},
        {false, "60 mg par kg et par jour", "80 mg/kg/j", "Paracétamol, mg par kg par jour"},
        {false, "250 mg/5 ml", "2,5 ml", nullptr},  // "5 ml" is the ratio's second term
        {false, "une cuillère à café de sucre", "2 cuillères", nullptr},
        {false, "2 cuillères à café", "1 cuillère", nullptr},
    };
    for (const auto& c : cas) {
        const std::string nom = c.anglais ? "Acetaminophen: " : "Paracétamol : ";
        const std::vector<Passage> p{passage("a", nom + c.a + "."), passage("b", nom + c.b + ".")};
        const auto e = ecarts(c.anglais, c.anglais ? "acetaminophen?" : "paracétamol ?", p);
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        if (!c.sujet) {
            // GoogleTest evaluates the streamed message only when the check fails, that is when e
            // has an element, so front() does not run on an empty vector.
            EXPECT_TRUE(e.empty()) << e.front().sujet;
            continue;
        }
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].sujet, c.sujet);
        ASSERT_EQ(e[0].versions.size(), 2u);
        // Neither passage has a year, so the document ids decide the order.
        EXPECT_EQ(e[0].versions[0].document_id, "a");
        EXPECT_EQ(e[0].versions[1].document_id, "b");
    }
}

// In English excerpts "4,000 mg" is four thousand milligrams: read as 4 it
// made false disagreements with "4 g" and false agreements with "4 mg".
TEST(EcartsDoses, EnglishThousandsCommasReadAsThousands) {
    // Returns just the subjects in disagreement, so an empty list means that the two texts agree.
    const auto sujets = [](const char* a, const char* b) {
        const std::vector<Passage> p{passage("a", std::string("Acetaminophen: ") + a + "."),
                                     passage("b", std::string("Acetaminophen: ") + b + ".")};
        std::vector<std::string> s;
        for (const auto& e : ecarts(true, "acetaminophen?", p)) s.push_back(e.sujet);
        return s;
    };
    using S = std::vector<std::string>;
    // 4,000 mg is 4000 mg, the same as 4 g. The next check uses 4 mg, which would agree if the
    // comma were taken as a decimal mark.
    EXPECT_EQ(sujets("at most 4,000 mg per day", "4 g per day"), S{});
    EXPECT_EQ(sujets("at most 4,000 mg per day", "4 mg per day"), S{"Acetaminophen, mg per day"});
    EXPECT_EQ(sujets("1,500,000 IU", "1500000 IU"), S{});
    EXPECT_EQ(sujets("1,500,000 IU", "1.5 IU"), S{"Acetaminophen, IU"});
    // French keeps the decimal comma.
    const std::vector<Passage> fr{passage("a", "Paracétamol : 1,500 g."), passage("b", "Paracétamol : 1500 mg.")};
    // 1,500 g is 1.5 g, hence 1500 mg. Read as thousands it would be 1500 g and the two documents
    // would disagree.
    EXPECT_TRUE(ecarts(false, "paracétamol", fr).empty());
}

TEST(EcartsDoses, StatementsAsWrittenAndWhatIsLeftOut) {
    // The per-kilogram tail is part of the statement, the per-day one is not.
    const std::vector<Passage> p{passage("a", "Enfant : 60 mg  par\u00a0kg et par jour de paracétamol."),
                                 passage("b", "Paracétamol : 80 mg/kg/j.")};
    // The per-day part is missing from the values but still present in the subject. The double
    // space and the no-break space of the first text come out as single plain spaces.
    const std::vector<EcartDose> attendu{
        {"Paracétamol, mg par kg par jour", {version("a", {"60 mg par kg"}, {1}), version("b", {"80 mg/kg"}, {2})}}};
    EXPECT_EQ(ecarts(false, "paracétamol", p), attendu);

    // A document with three doses or more for one subject takes no part.
    const std::vector<Passage> trois{passage("a", "Paracétamol : 500 mg, 1 g ou 2 g selon l'âge."),
                                     passage("b", "Paracétamol : 3 g."), passage("c", "Paracétamol : 4 g.")};
    // With passages 1 and 2 cited, dropping document a leaves b alone and nothing to report. Once
    // passage 3 is cited too, b and c still disagree, at 3 g against 4 g.
    EXPECT_TRUE(ecarts(false, "paracétamol", trois, {1, 2}).empty());
    const auto e = ecarts(false, "paracétamol", trois);
    ASSERT_EQ(e.size(), 1u);
    ASSERT_EQ(e[0].versions.size(), 2u);
    EXPECT_EQ(e[0].versions[0].document_id, "b");
    EXPECT_EQ(e[0].versions[1].document_id, "c");

    // A dose stated in an overdose context belongs to no medicine.
    const std::vector<Passage> surdose{passage("a", "En cas de surdose de paracétamol, au-delà de 10 g, appelez."),
                                       passage("b", "Paracétamol : 1 g.")};
    // If the 10 g were attached to paracétamol, it would disagree with the 1 g of the other
    // document.
    EXPECT_TRUE(ecarts(false, "surdose de paracétamol", surdose).empty());

    // The subject's first character is upper-cased whatever its width.
    const std::vector<Passage> erythro{passage("a", "érythromycine : 500 mg."), passage("b", "érythromycine : 1 g.")};
    const auto f = ecarts(false, "Et l'érythromycine ?", erythro);
    ASSERT_EQ(f.size(), 1u);
    // In UTF-8 é takes two bytes, so changing the case of the first byte alone would not give É.
    EXPECT_EQ(f[0].sujet, "Érythromycine, mg");
}

// Drinking water is a subject of its own, with no medicine involved. In the first passage the 3 à
// 5 minutes count, but the 10 minutes for sterilising bottles do not, and the herbal tea passage
// is left out entirely. One minute lies outside 3 to 5, hence the disagreement, with 2022 listed
// before 2017.
TEST(EcartsDoses, BoilingTimeOfDrinkingWater) {
    const std::vector<Passage> p{
        passage("guide", "Faites bouillir l'eau 3 à 5 minutes. Stérilisez les biberons 10 minutes dans l'eau bouillante.",
                2017),
        passage("oms", "Portez l'eau à ébullition franche pendant 1 minute.", 2022),
        passage("tisanes", "Faites bouillir l'eau de la tisane 10 minutes."),
    };
    const std::vector<EcartDose> attendu{{"Durée d'ébullition de l'eau à boire, minutes",
                                          {version("oms", {"1 minute"}, {2}, 2022),
                                           version("guide", {"3 à 5 minutes"}, {1}, 2017)}}};
    EXPECT_EQ(ecarts(false, "Combien de temps faire bouillir l'eau pour la boire ?", p), attendu);
    EXPECT_EQ(ecarts(false, "Eau potable : combien de temps ?", p), attendu);
    // A question about water that asks neither about boiling nor about drinking does not bring the
    // subject up.
    EXPECT_TRUE(ecarts(false, "Combien d'eau stocker ?", p).empty());
    // Passages 1 and 3 hold a drinking-water time in one document only, which is not enough for a
    // comparison.
    EXPECT_TRUE(ecarts(false, "Faire bouillir l'eau ?", p, {1, 3}).empty());

    const std::vector<Passage> en{passage("cdc", "Bring water to a rolling boil for 1 full minute."),
                                  passage("other", "Boil the water for 3-5 minutes before drinking.")};
    const auto e = ecarts(true, "How long should I boil water?", en, {1, 2});
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].sujet, "Boiling time for drinking water, minutes");
    // The word between the number and the unit stays in the statement. It must not stop the match,
    // or this document would drop out and no disagreement would be left.
    EXPECT_EQ(e[0].versions[0].valeurs, std::vector<std::string>{"1 full minute"});
    EXPECT_EQ(e[0].versions[1].valeurs, std::vector<std::string>{"3-5 minutes"});
}

TEST(EcartsDoses, ValeurDose) {
    const std::tuple<const char*, bool, std::optional<double>> cas[] = {
        {"Une", false, 1},         {"deux", false, 2},          {"ONE", true, 1},         {"1,500", false, 1.5},
        {"1,500", true, 1500},     {"1,5", true, 1.5},          {"1 000,5", false, 1000.5}, {"2,345.5", true, 2345.5},
        {"1,500,000", true, 1.5e6}, {"environ", false, std::nullopt},
    };
    for (const auto& [texte, anglais, valeur] : cas) EXPECT_EQ(valeur_dose(texte, anglais), valeur) << texte;
}

// pcre2test, which nobody here wrote, finds the same statements with the
// dose and boiling-time patterns and the customary-unit pattern.
TEST(EcartsDoses, MotifsCommePcre2test) {
    const std::vector<std::string> textes = {
        "Paracétamol : 500 à 1000 mg, puis 1\u00a0000 mg ou 2–3 comprimés, 60 mg par kg, une gélule.",
        "Take 4,000 mg, 1,500,000 IU, 5 cc or two caplets; 250 mg/5 ml; 10 mg/kg/day.",
        "Faites bouillir l'eau 3 à 5 minutes ; boil for 1 full minute, or 2-3 min.",
        "Add 2 to 3 cups, 1,500,000 feet, 3/4 cup, per pound, a quart, 350 °F, 2 Pieds, 1,5 pied.",
    };
    // Each language's patterns also run over the other language's texts, which compares the misses
    // as well as the matches.
    for (const bool anglais : {false, true}) {
        const auto s = motifs_ecarts(anglais);
        test::comparer_avec_pcre2test(s.dose, textes);
        test::comparer_avec_pcre2test(s.boisson, textes);
    }
    // The customary-unit pattern takes no language, so one run outside the loop is enough.
    test::comparer_avec_pcre2test(unites::source_motif_quantite_unite(), textes);
}

}  // namespace
}  // namespace tarvik::doses
