/*
 * Checks how a question is matched to the subjects of local rules, and how an article identifier
 * splits into date, file and path. The helper folds accents, adds a space at each end and drains a
 * lazy filter over the fixed table, so a test only compares indices. One test drives the filter by
 * hand instead, because what it shows is when the language flag is read.
 */
#include "moteur/assistant/questions.h"

#include <gtest/gtest.h>

#include "moteur/commun/texte.h"

namespace tarvik::assistant {
namespace {

std::vector<int> sujets(std::string_view question, bool anglais) {
    // The added spaces give the first and last words a border on both sides, as in " un feu de
    // camp ". The text stays in a named local so that it lives until the filter, which works call
    // by call, has been drained.
    const std::string bordee = " " + replier_accents(question) + " ";
    auto filtre = filtrer_sujets_reglementation(sujets_reglementation_locale(), bordee, anglais);
    std::vector<int> trouves;
    while (const SujetReglementation* s = filtre.suivant()) trouves.push_back(s->indice);
    EXPECT_EQ(filtre.suivant(), nullptr);  // exhausted stays exhausted
    return trouves;
}

TEST(SujetsReglementation, TableOrderAndIndices) {
    const auto table = sujets_reglementation_locale();
    ASSERT_EQ(table.size(), 5u);
    // An index equals the position in the table, so the numbers expected below can be read as
    // rows.
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].indice, i);
    EXPECT_EQ(table[1].exclusions_en.size(), 0u);
    EXPECT_EQ(table[4].exclusions.size(), 0u);
    EXPECT_EQ(table[3].texte_fr, "la cueillette de champignons et de plantes protégées");
}

TEST(SujetsReglementation, QuestionsMatchWholeWordsWithExclusions) {
    using V = std::vector<int>;
    struct Cas {
        const char* question;
        bool anglais;
        V attendus;
    };
    for (const auto& k : std::vector<Cas>{
             {"Peut-on faire un barbecue dans le jardin ?", false, {0}},
             {"Que mettre sur une brûlure de barbecue ?", false, {}},
             {"Can I have a campfire?", true, {0}},
             {"Can I have a campfire?", false, {}},
             {"La chasse d'eau fuit", false, {}},
             {"Puis-je faire un barbecue ?", false, {0}},
             {"Des barbecues ?", false, {}},
             {"Pêche et chasse en forêt", false, {1, 2}},
             {"Can I forage here?", true, {3, 4}},
             {"", false, {}},
             {"", true, {}},
             {"un feu de camp", false, {0}},
             {"une feuille", false, {}},
             {"is there a burn ban today", true, {0}},
             {"burn bans", true, {}},
             {"how to cook fish", true, {}},
             {"Cuisson du poisson", true, {}},
         })
        EXPECT_EQ(sujets(k.question, k.anglais), k.attendus) << k.question << " " << k.anglais;
}

TEST(SujetsReglementation, FilterIsLazyAndFollowsTheFlagItHolds) {
    const std::string bordee = " " + replier_accents("fishing and hunting") + " ";
    bool anglais = false;
    auto filtre = filtrer_sujets_reglementation(sujets_reglementation_locale(), bordee, anglais);
    anglais = true;  // read through the reference at each call
    const auto* premier = filtre.suivant();
    ASSERT_NE(premier, nullptr);
    EXPECT_EQ(premier->indice, 1);
    // Switching the flag off between two calls affects the rows not tried yet, so the remaining
    // English word no longer counts.
    anglais = false;
    EXPECT_EQ(filtre.suivant(), nullptr);
}

TEST(IdWikipedia, Splits) {
    struct Cas {
        const char* id;
        std::optional<std::array<const char*, 3>> parts;
    };
    // The date ends at the first colon after the prefix and the file at the first "#" after that;
    // later separators belong to the last parts, hence "b:c" and "A/C#_(langage)". Empty parts are
    // accepted, a missing separator or a capital in the prefix is not.
    for (const auto& k : std::vector<Cas>{
             {"wikipedia:2024-05:wikipedia_fr_all_maxi_2024-05.zim#A/Seine",
              std::array{"2024-05", "wikipedia_fr_all_maxi_2024-05.zim", "A/Seine"}},
             {"wikipedia:date inconnue:f.zim#A/C#_(langage)", std::array{"date inconnue", "f.zim", "A/C#_(langage)"}},
             {"wikipedia:a:b:c#d", std::array{"a", "b:c", "d"}},
             {"wikipedia::#", std::array{"", "", ""}},
             {"wikipedia:a#b:c", std::nullopt},
             {"wikipedia:a:b", std::nullopt},
             {"Wikipedia:a:b#c", std::nullopt},
             {"wikipedia", std::nullopt},
             {"bibliotheque:12#3", std::nullopt},
             {"", std::nullopt},
         }) {
        const auto r = decouper_id_wikipedia(k.id);
        // Stops here on a mismatch, since the lines below read both optionals after testing only
        // one.
        ASSERT_EQ(r.has_value(), k.parts.has_value()) << k.id;
        if (!r) continue;
        EXPECT_EQ(r->date, (*k.parts)[0]);
        EXPECT_EQ(r->fichier, (*k.parts)[1]);
        EXPECT_EQ(r->chemin, (*k.parts)[2]);
    }
}

}  // namespace
}  // namespace tarvik::assistant
