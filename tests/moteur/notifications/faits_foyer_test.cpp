/*
 * Checks how many days the household can live on its water and food. Each test fills members and
 * stock, computes the autonomy at the fixture's clock, and compares totals, daily needs and days
 * left, some also through the JSON form. The territory setting, read from the same database,
 * selects the water guidance and the need per person.
 */
#include "moteur/notifications/faits_foyer.h"

#include <gtest/gtest.h>

#include "moteur/foyer/reglages.h"
#include "tests/kit/horloge_sql.h"
#include "tests/kit/kit.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::notifications {
namespace {

// Ages, and so the needs, follow the year of a fixed today.
class AutonomieDuFoyer : public ::testing::Test {
protected:
    test::HorlogeSql horloge_{"2025-06-15 12:00:00"};
    base::Connexion c_ = foyer::ouvrir_base_foyer();
};

// Water without a litres-per-unit value counts only when its unit is already litres, so Bidon adds
// 3 and the tablets nothing. Rice has no calorie value: it adds nothing to the 2000 kcal but is
// reported as an article without one.
TEST_F(AutonomieDuFoyer, SumsWaterAndFoodAndCountsPeopleButNotAnimals) {
    c_.executer(R"(
INSERT INTO membres (prenom, categorie, annee_naissance) VALUES ('Anne', 'adulte', 1980), ('Marc', 'adulte', 1978),
  ('Rex', 'animal', NULL);
INSERT INTO stock_articles (categorie, nom, quantite, unite, litres_par_unite, kcal_par_unite) VALUES
  ('eau', 'Bouteilles', 6, 'bouteille', 1.5, NULL),
  ('eau', 'Bidon', 3, 'L', NULL, NULL),
  ('eau', 'Pastilles', 20, 'unité', NULL, NULL),
  ('nourriture', 'Conserves', 4, 'boîte', NULL, 500),
  ('nourriture', 'Riz', 2, 'kg', NULL, NULL),
  ('nourriture', 'Pâtes vides', 0, 'kg', NULL, NULL);)");
    const auto a = calculer_autonomie_foyer(c_, horloge_);
    EXPECT_EQ(a.personnes, 2u);
    EXPECT_DOUBLE_EQ(a.litres_eau, 12.0);  // 6 × 1.5 + 3 L, the tablets hold none
    EXPECT_DOUBLE_EQ(a.kcal, 2000.0);
    EXPECT_EQ(a.articles_sans_kcal, 1u);   // the empty article is not counted
    // Stops the test before the division below if the need is zero.
    ASSERT_GT(a.litres_eau_par_jour, 0);
    ASSERT_TRUE(a.jours_eau.has_value());
    // Only the quotient is checked here, against the need the same call returned; the need itself
    // is not pinned.
    EXPECT_NEAR(*a.jours_eau, 12.0 / a.litres_eau_par_jour, 1e-9);
    ASSERT_GT(a.kcal_par_jour, 0);
    ASSERT_TRUE(a.jours_nourriture.has_value());
    EXPECT_NEAR(*a.jours_nourriture, 2000.0 / a.kcal_par_jour, 1e-9);
    // Thirty characters end right after the 12, before the decimals.
    EXPECT_EQ(autonomie_foyer_en_json(a).dump().substr(0, 30), R"({"personnes":2,"litres_eau":12)");
}

TEST_F(AutonomieDuFoyer, NoNeedGivesNoDaysAndTheTerritoryNamesItsGuidance) {
    c_.executer("INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('eau', 'Bidon', 10, 'L');");
    const auto a = calculer_autonomie_foyer(c_, horloge_);
    EXPECT_EQ(a.personnes, 0u);
    // With nobody to feed the daily need is zero, so the days are empty, and null in JSON, even
    // with 10 litres in stock.
    EXPECT_EQ(a.jours_eau, std::nullopt);
    EXPECT_EQ(a.jours_nourriture, std::nullopt);
    EXPECT_EQ(autonomie_foyer_en_json(a).dump(),
              R"({"personnes":0,"litres_eau":10.0,"jours_eau":null,"hypothese_eau":"Tarvik, fiches de préparation )"
              R"((fiche 3) : 6 litres par personne pour 72 heures.","litres_eau_par_jour":0.0,"kcal":0.0,)"
              R"("jours_nourriture":null,"kcal_par_jour":0.0,"articles_sans_kcal":0})");

    // An unknown code falls back to the guidance given when no territory is set.
    const struct {
        const char* code;
        const char* texte;
    } cas[] = {
        {"us", "Tarvik Preparedness Guides (Guide 3): at least 1 gallon (about 3.8 liters) of water per person per day."},
        {"uk", "Tarvik Preparedness Guides (UK), Guide 3: 3 litres of drinking water per person per day."},
        {"xx", "Tarvik, fiches de préparation (fiche 3) : 6 litres par personne pour 72 heures."},
    };
    for (const auto& k : cas) {
        foyer::ecrire_reglage(c_, "territoire", k.code);
        EXPECT_EQ(calculer_autonomie_foyer(c_, horloge_).hypothese_eau, k.texte) << k.code;
    }
}

TEST_F(AutonomieDuFoyer, UsWaterNeedIsOneGallonPerPerson) {
    foyer::ecrire_reglage(c_, "territoire", "us");
    c_.executer(R"(
INSERT INTO membres (prenom, categorie, annee_naissance) VALUES ('Ann', 'adulte', 1980), ('Bob', 'adulte', 1979);
INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('eau', 'Jugs', 15.14, 'L');)");
    const auto a = calculer_autonomie_foyer(c_, horloge_);
    // Two people need about 7.57 litres a day, so 15.14 litres, four gallons, last 2 days. The
    // tolerance absorbs the rounding of the gallon to 3.785.
    EXPECT_NEAR(a.litres_eau_par_jour, 2 * 3.785, 0.01);
    EXPECT_NEAR(*a.jours_eau, 2.0, 0.01);
}

}  // namespace
}  // namespace tarvik::notifications
