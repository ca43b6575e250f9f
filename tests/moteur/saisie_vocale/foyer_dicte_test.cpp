#include "moteur/saisie_vocale/foyer_dicte.h"

#include <gtest/gtest.h>

namespace tarvik::saisie_vocale {
namespace {

struct Attendu {
    std::uint32_t adultes, enfants, bebes, animaux;
    std::vector<std::string> a_preciser;
};

void verifier(const char* phrase, const Attendu& a) {
    const FoyerDicte f = interpreter_foyer_dicte(phrase);
    EXPECT_EQ(f.adultes, a.adultes) << phrase;
    EXPECT_EQ(f.enfants, a.enfants) << phrase;
    EXPECT_EQ(f.bebes, a.bebes) << phrase;
    EXPECT_EQ(f.animaux, a.animaux) << phrase;
    EXPECT_EQ(f.a_preciser, a.a_preciser) << phrase;
}

TEST(FoyerDicte, WorkedExampleInKeyOrder) {
    const auto j = foyer_dicte_en_json(interpreter_foyer_dicte(
        "Nous sommes deux adultes avec trois enfants, un bébé et deux chats, plus des lapins"));
    EXPECT_EQ(j.dump(), R"({"adultes":2,"enfants":3,"bebes":1,"animaux":2,"a_preciser":["lapins"]})");
}

TEST(FoyerDicte, NumbersQualifiersAndPlurals) {
    struct Cas {
        const char* phrase;
        Attendu attendu;
    };
    for (const auto& k : std::vector<Cas>{
             {"moi et ma femme", {2, 0, 0, 0, {}}},
             {"mes deux petits garçons", {0, 2, 0, 0, {}}},
             {"deux de mes petits enfants", {0, 0, 0, 0, {"enfants"}}},
             {"mon fils", {0, 1, 0, 0, {}}},
             {"mes fils", {0, 1, 0, 0, {}}},
             {"des enfants", {0, 0, 0, 0, {"enfants"}}},
             {"children", {0, 0, 0, 0, {"children"}}},
             {"two men and three women", {5, 0, 0, 0, {}}},
             {"un enfant", {0, 1, 0, 0, {}}},
             {"1,5 chien", {0, 0, 0, 2, {}}},
             {"0,5 chien", {0, 0, 0, 0, {}}},
             {"Deux Chiens", {0, 0, 0, 2, {}}},
             {"des Chiens", {0, 0, 0, 0, {"Chiens"}}},
             {"une poule, deux chèvres et trois moutons", {0, 0, 0, 6, {}}},
             {"", {0, 0, 0, 0, {}}},
             {"il pleut sur la ville", {0, 0, 0, 0, {}}},
             {"I live alone with my two old dogs", {1, 0, 0, 2, {}}},
             {"deux Bébés", {0, 0, 2, 0, {}}},
         })
        verifier(k.phrase, k.attendu);
}

TEST(FoyerDicte, CountIsTheWholeNumberEndingBeforeTheWord) {
    verifier("vingt et un enfants", {0, 21, 0, 0, {}});
    verifier("deux cents poules", {0, 0, 0, 200, {}});
    verifier("quatre-vingt-dix-neuf moutons", {0, 0, 0, 99, {}});
    verifier("soixante et onze brebis et cent un moutons", {0, 0, 0, 101, {}});
    verifier("one hundred and fifty chickens", {0, 0, 0, 150, {}});
    verifier("1 200 poules", {0, 0, 0, 1200, {}});
    verifier("vingt et un de mes petits enfants", {0, 0, 0, 0, {"enfants"}});
    verifier("deux mille vingt-six nos petits chats", {0, 0, 0, 2026, {}});
}

TEST(FoyerDicte, CountsSaturateInsteadOfWrapping) {
    verifier("100000000000 chiens", {0, 0, 0, 4294967295u, {}});
    verifier("4294967295 chiens et un chat", {0, 0, 0, 4294967295u, {}});
    verifier("4294967294 chiens et un chat", {0, 0, 0, 4294967295u, {}});
    verifier("moi 4294967295 adultes", {4294967295u, 0, 0, 0, {}});
}

}  // namespace
}  // namespace tarvik::saisie_vocale
