/*
 * Checks how kit lists turn into a usefulness level per kind for three situations. The first two
 * tests pass small JSON texts, built by deux_listes with one fixed list and one that varies, to
 * lire_listes_de_kit. The last asks niveaux_des_kits, which takes only a kind and no list.
 * en_liste flattens a result in the order maison, a_pied, voiture, so the expected triples read in
 * that order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moteur/commun/erreur.h"
#include "moteur/objets/kits_urgence.h"

namespace tarvik::objets {
namespace {

std::vector<int> en_liste(const Utilite& u) { return {u.maison, u.a_pied, u.voiture}; }

// The first list stays valid, so a refusal can only come from the second. niveaux_b is pasted in
// as raw JSON, genre_b between quotes.
std::string deux_listes(const std::string& niveaux_b, const std::string& genre_b) {
    return R"({"listes": [
      {"niveaux": {"maison": 3, "a_pied": 0, "voiture": 1},
       "entrees": [{"texte": "a", "genres": ["radio", "eau"]}, {"texte": "b", "genres": []}]},
      {"niveaux": )" + niveaux_b + R"(,
       "entrees": [{"texte": "c", "genres": [")" + genre_b + R"("]}]}]})";
}

TEST(KitsUrgence, AKindTakesInEachSituationTheHighestLevelOfTheListsNamingIt) {
    const auto kits = lire_listes_de_kit(deux_listes(R"({"maison": 1, "a_pied": 2, "voiture": 0})", "radio"));
    ASSERT_EQ(kits.size(), 2u);
    // radio is in both lists, at 3, 0, 1 and 1, 2, 0. The maximum is taken per situation, giving
    // 3, 2, 1, which neither list holds on its own.
    EXPECT_EQ(en_liste(kits.at("radio")), std::vector<int>({3, 2, 1}));
    EXPECT_EQ(en_liste(kits.at("eau")), std::vector<int>({3, 0, 1}));
    EXPECT_FALSE(kits.contains("cafe"));
}

TEST(KitsUrgence, AListNamingAnUnknownKindOrALevelAboveThreeIsRefused) {
    const struct {
        std::string niveaux, genre, attendu;
    } cas[] = {
        {R"({"maison": 1, "a_pied": 2, "voiture": 0})", "lampe", "liste de kit : genre inconnu : lampe"},
        {R"({"maison": 1, "a_pied": 2, "voiture": 0})", "Radio", "liste de kit : genre inconnu : Radio"},
        {R"({"maison": 4, "a_pied": 2, "voiture": 0})", "radio", "liste de kit : niveau maison hors de 0 à 3 : 4"},
        {R"({"maison": 1, "a_pied": -1, "voiture": 0})", "radio", "liste de kit : niveau a_pied hors de 0 à 3 : -1"},
    };
    for (const auto& k : cas) {
        try {
            lire_listes_de_kit(deux_listes(k.niveaux, k.genre));
            ADD_FAILURE() << k.attendu;
        } catch (const Erreur& e) {
            EXPECT_EQ(e.texte(Langue::francais), k.attendu);
        }
    }
}

TEST(KitsUrgence, TheEmbeddedListsGiveTheLevelsOfTheirWords) {
    struct Cas {
        std::string genre;
        std::vector<int> niveaux;
    };
    for (const auto& [genre, niveaux] : std::vector<Cas>{
             {"lingettes", {2, 2, 2}},      // United Kingdom home kit and United States basic kit
             {"gants-nitrile", {2, 0, 0}},  // the United Kingdom home kit's first aid kit alone
             {"cles-coupure", {2, 2, 2}},   // the United States basic kit alone
             {"radio", {3, 2, 2}},          // all three, France's the highest
             {"jeux-livres", {3, 2, 2}},    // France alone
         }) {
        const auto u = niveaux_des_kits(genre);
        ASSERT_TRUE(u.has_value()) << genre;
        EXPECT_EQ(en_liste(*u), niveaux) << genre;
    }
    // A kind without a level gives no value at all, rather than three zeros.
    for (auto genre : {"cafe", "tronconneuse", "aliments-secs", "libre", ""})
        EXPECT_FALSE(niveaux_des_kits(genre).has_value()) << genre;
}

}  // namespace
}  // namespace tarvik::objets
