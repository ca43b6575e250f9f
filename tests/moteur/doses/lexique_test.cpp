/*
 * Checks how medicine names are found in a text and how a dose is then tied to one of them.
 * reconnaitre_medicaments turns a text, a lexicon and a list of overdose words into mentions,
 * together with word starts and sentence ends. medicaments_de_la_dose takes that result and the
 * byte offset of a dose, so the offset must come from the very string that was analysed. Groups
 * are identified by their position in the lexicon, and the helpers translate between positions and
 * displayed names.
 */
#include "moteur/doses/lexique.h"

#include <gtest/gtest.h>

namespace tarvik::doses {
namespace {

// A mention in readable form, with the group's displayed name in place of its index. mot counts
// words from 0 and points at the first word of the name, so Tylenol in "Take Tylenol 500 mg" has
// 1.
struct Trouve {
    std::string groupe;
    std::size_t mot;
    bool surdose;
    bool operator==(const Trouve&) const = default;
};
// GoogleTest prints values through this operator when a comparison fails, for instance
// paracétamol@4! where the mark stands for an overdose context.
std::ostream& operator<<(std::ostream& o, const Trouve& t) { return o << t.groupe << "@" << t.mot << (t.surdose ? "!" : ""); }

std::vector<Trouve> mentions(std::string_view texte, bool anglais) {
    const auto& lexique = lexique_medicaments(anglais);
    std::vector<Trouve> t;
    for (const auto& m : reconnaitre_medicaments(texte, lexique, mots_surdose(anglais)).mentions)
        t.push_back({lexique.groupes()[m.groupe].nom_affiche, m.mot, m.surdose});
    return t;
}

// When the name is absent this returns the number of groups, which is no valid index, so a
// comparison fails instead of hitting some other group.
std::size_t indice(const Lexique& lexique, std::string_view nom) {
    for (std::size_t i = 0; i < lexique.groupes().size(); ++i)
        if (lexique.groupes()[i].nom_affiche == nom) return i;
    return lexique.groupes().size();
}

// Positions are checked as well as sizes, so adding, removing or moving a group in the lexicon
// means updating these numbers.
TEST(Lexique, Groupes) {
    const auto& en = lexique_medicaments(true).groupes();
    ASSERT_EQ(en.size(), 152u);
    EXPECT_EQ(en[1].nom_affiche, "acetaminophen");
    // The correspondence names join the substance's group, each once.
    EXPECT_EQ(en[1].noms.size(), 14u);
    const auto& fr = lexique_medicaments(false).groupes();
    ASSERT_EQ(fr.size(), 61u);
    EXPECT_EQ(fr[59].nom_affiche, "iode");
    EXPECT_EQ(fr[59].noms.size(), 10u);
    EXPECT_EQ(fr[60].nom_affiche, "sels de réhydratation orale");
    EXPECT_EQ(fr[58].nom_affiche, "méthylergométrine");
    EXPECT_EQ(mots_surdose(false).size(), 8u);
    EXPECT_EQ(mots_surdose(true).size(), 14u);
}

TEST(Lexique, Mentions) {
    struct Cas {
        const char* texte;
        bool anglais;
        std::vector<Trouve> attendu;
    };
    // The hyphen and the apostrophe separate words: in "Use penicillin V or povidone-iodine" the
    // iodine mention starts at povidone, word 4. An overdose word marks a mention only from
    // nearby: one word stands between surdose and paracétamol in the marked case, five in the
    // unmarked one.
    const Cas cas[] = {
        {"Take Tylenol 500 mg", true, {{"acetaminophen", 1, false}}},
        {"Is co-codamol safe?", true, {{"acetaminophen / codeine", 1, false}}},
        {"Use penicillin V or povidone-iodine", true, {{"penicillin", 1, false}, {"iodine", 4, false}}},
        {"de la teinture d'iode", false, {{"iode", 2, false}}},
        {"de la Bétadine", false, {{"iode", 2, false}}},
        {"acide acétylsalicylique", false, {{"acide acétylsalicylique (aspirine)", 0, false}}},
        {"risque de surdose de paracétamol", false, {{"paracétamol", 4, true}}},
        {"surdose : lisez bien la notice du paracétamol", false, {{"paracétamol", 6, false}}},
        {"too much Tylenol", true, {{"acetaminophen", 2, true}}},
        {"trop de Tylenol", true, {{"acetaminophen", 2, true}}},
        {"... ; !", false, {}},
        {"des SRO et du Doliprane", false, {{"sels de réhydratation orale", 1, false}, {"paracétamol", 4, false}}},
    };
    for (const auto& c : cas) EXPECT_EQ(mentions(c.texte, c.anglais), c.attendu) << c.texte;

    const auto vide = reconnaitre_medicaments("... ; !", lexique_medicaments(false), mots_surdose(false));
    EXPECT_TRUE(vide.debuts_mots.empty());
    // These are byte offsets: 4 is past the three dots and the space, 5 is just after the
    // semicolon, and 7 is the end of the text. Sentence ends are recorded even when there are no
    // words.
    EXPECT_EQ(vide.fins_phrases, (std::vector<std::size_t>{4, 5, 7}));
}

TEST(Lexique, EgaliteLeDernierGagne) {
    // Two names of the same length at the same word: the later group wins;
    // a longer name beats both.
    const Lexique lexique({{"premier", {{"a", "b"}}}, {"second", {{"a", "b"}}}, {"long", {{"a", "b", "c"}}}});
    // Words 0 and 1 fit both two-word names and go to group 1, the later one. At word 2 the
    // three-word name also fits and takes the mention.
    const auto a = reconnaitre_medicaments("a b a b c", lexique, {});
    ASSERT_EQ(a.mentions.size(), 2u);
    EXPECT_EQ(a.mentions[0].groupe, 1u);
    EXPECT_EQ(a.mentions[1].groupe, 2u);
    EXPECT_EQ(a.mentions[1].mot, 2u);
    // A name without tokens would match everywhere and never move on.
    const Lexique vide({{"vide", {{}}}, {"b", {{"b"}}}});
    const auto b = reconnaitre_medicaments("a b", vide, {});
    ASSERT_EQ(b.mentions.size(), 1u);
    EXPECT_EQ(b.mentions[0].mot, 1u);
}

TEST(Lexique, DoseRattachee) {
    const auto& fr = lexique_medicaments(false);
    const std::string texte = "Paracétamol : 1 g. Ibuprofène : 400 mg.";
    const auto a = reconnaitre_medicaments(texte, fr, mots_surdose(false));
    EXPECT_EQ(medicaments_de_la_dose(a, texte.find("400")), std::vector<std::size_t>{indice(fr, "ibuprofène")});
    EXPECT_EQ(medicaments_de_la_dose(a, texte.find("1 g")), std::vector<std::size_t>{indice(fr, "paracétamol")});

    // Builds n filler words, each followed by a space, to put the dose at a chosen distance from
    // the mention.
    auto mots = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += "mot ";
        return s;
    };
    // Same sentence throughout: no break between the mention and the dose.
    for (const auto& [ecart, rattache] : {std::pair{150u, true}, {151u, false}, {200u, false}}) {
        // ecart is the dose's word index minus the mention's, hence ecart - 1 fillers between
        // them. The limit of 150 words applies once a sentence end stands between the two; within
        // one sentence the dose is still attached at 200.
        const std::string t = "paracétamol " + mots(ecart - 1) + "500 mg";
        const std::string avec_phrase = "paracétamol. " + mots(ecart - 1) + "500 mg";
        const auto b = reconnaitre_medicaments(avec_phrase, fr, mots_surdose(false));
        EXPECT_EQ(medicaments_de_la_dose(b, avec_phrase.find("500")).size(), rattache ? 1u : 0u) << ecart;
        EXPECT_EQ(medicaments_de_la_dose(reconnaitre_medicaments(t, fr, mots_surdose(false)), t.find("500")).size(), 1u);
    }
    // Nothing before: the first mention at most 30 words after.
    for (const auto& [ecart, rattache] : {std::pair{30u, true}, {31u, false}}) {
        // "500" and "mg" are words 0 and 1, so ecart - 2 fillers put paracétamol at word index
        // ecart: 28 fillers give 30, the last distance accepted.
        const std::string t = "500 mg. " + mots(ecart - 2) + "paracétamol";
        const auto c = reconnaitre_medicaments(t, fr, mots_surdose(false));
        EXPECT_EQ(medicaments_de_la_dose(c, 0).size(), rattache ? 1u : 0u) << ecart;
    }
    // A mention in an overdose context never takes a dose.
    const std::string s = "En cas de surdose de paracétamol, 10 g.";
    EXPECT_TRUE(medicaments_de_la_dose(reconnaitre_medicaments(s, fr, mots_surdose(false)), s.find("10 g")).empty());
}

}  // namespace
}  // namespace tarvik::doses
