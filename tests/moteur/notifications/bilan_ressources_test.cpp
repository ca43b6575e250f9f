/*
 * Checks how household stock and inventory become a resource report during an operation:
 * consumption over a window of days, days left at that rate, listing order and the items about to
 * run out. Database tests insert rows through the fixture's connection, then query the engine, so
 * the clock and SQL's own now must agree. The critical-article test builds its lines by hand
 * instead.
 */
#include "moteur/notifications/bilan_ressources.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "tests/kit/horloge_sql.h"

namespace tarvik::notifications {
namespace {

class BilanRessourcesTest : public ::testing::Test {
protected:
    // Declared before the connection, so it is constructed first and destroyed last.
    test::HorlogeSql horloge_{"2025-06-15 12:00:00"};
    base::Connexion c_ = foyer::ouvrir_base_foyer();
};

// The window counts both the first day and today, up to seven: a start two days ago gives 3, today
// gives 1, thirty days ago gives 7, as does no operation. The Bidon withdrawals, one and four days
// old, fall in or out with it, hence 3, 0 or 103.
TEST_F(BilanRessourcesTest, WindowFollowsTheOperationDayAndBoundsTheConsumption) {
    c_.executer(
        "INSERT INTO stock_articles (id, categorie, nom, quantite, unite, peremption, kcal_par_unite) VALUES"
        " (1, 'eau', 'Bidon', 9, 'L', NULL, NULL),"
        " (2, 'eau', 'Bouteilles', 6, 'L', '2025-09-01', NULL),"
        " (3, 'nourriture', 'Riz', 2, 'kg', '2025-06-01', 3500),"
        " (4, 'nourriture', 'Pâtes', 0, 'kg', '2025-07-01', 3500),"
        " (5, 'nourriture', 'Conserves', 4, 'boîte', '2025-08-01', 400);"
        "INSERT INTO consommations (article_id, le, quantite) VALUES"
        " (1, date('now', '-1 days'), 3), (1, date('now', '-4 days'), 100),"
        " (5, date('now'), 6);");
    struct Cas {
        const char* debut;  // none: no operation
        std::uint32_t fenetre;
        double consomme_bidon;
    };
    const Cas cas[] = {{nullptr, 7, 103}, {"datetime('now', '-2 days')", 3, 3}, {"datetime('now')", 1, 0},
                       {"datetime('now', '-30 days')", 7, 103}};
    for (const Cas& k : cas) {
        c_.executer("DELETE FROM operation");
        // The start is an SQL expression that SQLite must evaluate; bound as a parameter, it would
        // be stored as plain text.
        if (k.debut) c_.executer(std::string("INSERT INTO operation (id, scenario, debut) VALUES (1, 'inondation', ") +
                                 k.debut + ")");
        const auto b = verifier_operation(c_, horloge_);
        EXPECT_EQ(b.fenetre_jours, k.fenetre) << (k.debut ? k.debut : "none");
        ASSERT_EQ(b.articles.size(), 5u);
        // By category, dated lines first, by date.
        std::vector<std::string> noms;
        for (const auto& l : b.articles) noms.push_back(l.article.nom);
        EXPECT_EQ(noms, (std::vector<std::string>{"Bouteilles", "Bidon", "Riz", "Pâtes", "Conserves"}));
        const auto& bidon = b.articles[1];
        EXPECT_DOUBLE_EQ(bidon.consomme, k.consomme_bidon);
        EXPECT_DOUBLE_EQ(b.litres_consommes, k.consomme_bidon);
        if (k.consomme_bidon > 0) {
            ASSERT_TRUE(bidon.jours_au_rythme);
            // The rate divides by the whole window, not by the days with a withdrawal: 3 litres
            // over 3 days is 1 a day, so Bidon's 9 litres last 9 days and all 15 litres of water
            // last 15.
            EXPECT_DOUBLE_EQ(*bidon.jours_au_rythme, 9 / (k.consomme_bidon / k.fenetre));
            EXPECT_DOUBLE_EQ(*b.jours_eau_au_rythme, 15 / (k.consomme_bidon / k.fenetre));
        } else {
            // No consumption means no rate, so the days are empty rather than zero or infinite.
            EXPECT_FALSE(bidon.jours_au_rythme);
            EXPECT_FALSE(b.jours_eau_au_rythme);
        }
        EXPECT_DOUBLE_EQ(b.kcal_consommees, 2400);
        // Expired rice still counts: 7000 + 1600 kcal remain, and 2400 eaten over a 3-day window
        // make 800 a day, hence 10.75 days.
        EXPECT_DOUBLE_EQ(*b.jours_nourriture_au_rythme, (2 * 3500 + 4 * 400) / (2400.0 / k.fenetre));
        // First to use: the first dated, unexpired line with some left, per category.
        EXPECT_TRUE(b.articles[0].en_premier);
        EXPECT_FALSE(bidon.en_premier);
        EXPECT_TRUE(b.articles[2].perime);
        EXPECT_FALSE(b.articles[2].en_premier);
        EXPECT_FALSE(b.articles[3].en_premier);  // none left
        EXPECT_TRUE(b.articles[4].en_premier);
    }
}

TEST_F(BilanRessourcesTest, InventoryLinesTakeTheirPlaceAmongTheArticles) {
    c_.executer(
        "INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');"
        "INSERT INTO stock_articles (id, categorie, nom, quantite, unite, peremption) VALUES"
        " (1, 'nourriture', 'Riz', 1, 'kg', NULL), (2, 'eau', 'Bidon', 1, 'L', '2025-09-01'),"
        " (3, 'eau', 'Citerne', 1, 'L', '2025-10-01');"
        "INSERT INTO objets (habitation_id, genre, nom, quantite, peremption, ajoute_le) VALUES"
        " (1, 'eau', 'Packs', 6, '2025-09-01', '2025-01-01'),"
        " (1, 'conserves', 'Boîtes', 4, '2025-07-01', '2025-01-01');");
    // By category, dated first, by date; an article before an inventory line of the same date.
    std::vector<std::string> lignes;
    for (const auto& l : verifier_operation(c_, horloge_).articles)
        lignes.push_back(l.article.nom + (l.inventaire ? " (" + l.inventaire->genre + ")" : ""));
    // Category outranks date: Boîtes expires first of all, yet follows the water because its kind
    // is placed with the food.
    EXPECT_EQ(lignes, (std::vector<std::string>{"Bidon", "Packs (eau)", "Citerne", "Boîtes (conserves)", "Riz"}));
}

TEST_F(BilanRessourcesTest, CriticalArticlesNameThreeAtMostAndLabelBlankObjects) {
    std::vector<LigneRessource> lignes(5);
    const char* noms[] = {"Riz", "  ", "Sel", "Eau", "Sucre"};
    const double jours[] = {1.0, 0.5, 3.0, 1.9, 0.1};
    for (int i = 0; i < 5; ++i) {
        lignes[i].article.nom = noms[i];
        lignes[i].article.quantite = 1;
        lignes[i].jours_au_rythme = jours[i];
    }
    lignes[1].inventaire = InventaireLigne{1, "lampe-torche", ""};
    // Input order is kept, so Sucre misses the three places despite having the least time left.
    // Sel, at 3.0 days, is not critical while Eau, at 1.9, is.
    const auto liste = articles_critiques(lignes, foyer::Territoire::france);
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_EQ(liste[0], "Riz");
    EXPECT_EQ(liste[1], "Lampe torche");  // the blank name gives way to its kind's label
    EXPECT_EQ(liste[2], "Eau");
    // An article with nothing left is dropped, and the next one moves up.
    lignes[0].article.quantite = 0;
    EXPECT_EQ(articles_critiques(lignes, foyer::Territoire::france)[0], liste[1]);
}

TEST_F(BilanRessourcesTest, MinutesSinceAndLastLogbookEntry) {
    EXPECT_EQ(minutes_depuis(c_, "2025-06-15 10:00:00"), 120);
    EXPECT_EQ(minutes_depuis(c_, "pas une date"), std::nullopt);
    EXPECT_EQ(dernier_point_carnet(c_, "2025-06-15 08:00:00"), std::nullopt);
    c_.executer(
        "INSERT INTO carnet_de_bord (le, categorie, texte, evenement_debut) VALUES"
        " ('2025-06-15 09:00:00', 'evenement', 'a', '2025-06-15 08:00:00'),"
        " ('2025-06-15 11:00:00', 'evenement', 'b', '2025-06-15 08:00:00'),"
        " ('2025-06-15 11:30:00', 'evenement', 'c', '2025-06-01 08:00:00')");
    // Entry c is the latest but belongs to another event start, so b's time is returned.
    EXPECT_EQ(dernier_point_carnet(c_, "2025-06-15 08:00:00"), "2025-06-15 11:00:00");
}

}  // namespace
}  // namespace tarvik::notifications
