#include "moteur/commun/motifs.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "moteur/commun/erreur.h"

namespace tarvik {
namespace {

TEST(Motif, WordBoundariesAndClassesAreUnicode) {
    // With ASCII-only classes "é" would end a word and "crue" would match inside "écrue".
    const Motif crue(R"(\bcrue\b)");
    EXPECT_TRUE(crue.cherche("risque de crue"));
    EXPECT_FALSE(crue.cherche("toile écrue"));
    EXPECT_FALSE(crue.cherche("cruelle"));

    const Motif mot(R"(^\w+$)");
    EXPECT_TRUE(mot.cherche("électricité"));
    EXPECT_TRUE(mot.cherche("œuvre"));

    const Motif sans_casse("évacuation", Motif::sans_casse);
    EXPECT_TRUE(sans_casse.cherche("ÉVACUATION immédiate"));
}

TEST(Motif, GroupsOffsetsAndReplacement) {
    const Motif appel(R"(\b(appel\w*|call\w*)\b(?: le)? (\d+))");
    auto c = appel.premiere("Puis appelez le 112.");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->debut, 5u);
    ASSERT_EQ(c->groupes.size(), 2u);
    EXPECT_EQ(c->groupes[0], "appelez");
    EXPECT_EQ(c->groupes[1], "112");

    const Motif optionnel("a(b)?c");
    auto sans_groupe = optionnel.premiere("ac");
    ASSERT_TRUE(sans_groupe);
    EXPECT_FALSE(sans_groupe->groupes[0].has_value());

    EXPECT_EQ(Motif(R"(\s+)").remplacer_tout("eau  potable\t en\nbouteille", " "), "eau potable en bouteille");
    // Empty matches step over whole characters, never splitting UTF-8.
    EXPECT_EQ(Motif("x*").remplacer_tout("éa", "-"), "-é-a-");
}

TEST(Motif, InvalidPatternIsReportedAtEveryUse) {
    const Motif casse("(non ferme");
    EXPECT_THROW(casse.cherche("texte"), Erreur);
    EXPECT_THROW(casse.cherche("texte"), Erreur);
}

TEST(Motif, FirstUseFromManyThreadsCompilesOnce) {
    const Motif motif(R"(\b(oui|non)\b)");
    std::vector<std::thread> fils;
    std::vector<int> trouves(8, 0);
    for (int i = 0; i < 8; ++i)
        fils.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n) trouves[i] += motif.cherche("réponse : oui") ? 1 : 0;
        });
    for (auto& f : fils) f.join();
    for (int t : trouves) EXPECT_EQ(t, 200);
}

}  // namespace
}  // namespace tarvik
