#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/commandes_kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

class CommandesStocks : public ::testing::Test {
protected:
    CommandesStocks() { banc.etats.enregistrer(foyer); }
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(CommandesStocks, ArticlesRoundTripThroughTheirCommands) {
    json article = {{"categorie", "nourriture"}, {"nom", "Riz"}, {"quantite", 2}, {"unite", "kg"},
                    {"emplacement", ""}, {"peremption", "2027-01-01"}, {"inconnu", true}};
    const auto id = banc.appeler("enregistrer_article_stock", {{"article", article}}).resultat->get<std::int64_t>();
    // A take-out or put-back answers the row as it now is, as the list reads it.
    const std::string riz = R"({"id":1,"categorie":"nourriture","nom":"Riz","quantite":%,"unite":"kg","emplacement":"",)"
                            R"("peremption":"2027-01-01","litres_par_unite":null,"kcal_par_unite":null,"peremption_estimee":null})";
    const auto avec = [&](const char* quantite) { return std::string(riz).replace(riz.find('%'), 1, quantite); };
    EXPECT_EQ(banc.appeler("consommer", {{"id", id}, {"quantite", 3}}).texte, avec("0.0"));
    EXPECT_EQ(banc.appeler("remettre", {{"id", id}, {"quantite", 0.5}}).texte, avec("0.5"));
    EXPECT_EQ(banc.appeler("stocks").texte, "[" + avec("0.5") + "]");
    EXPECT_EQ(banc.appeler("supprimer_article_stock", {{"id", id}}).texte, "null");
    EXPECT_EQ(banc.appeler("stocks").texte, "[]");

    article.erase("emplacement");
    EXPECT_NE(banc.appeler("enregistrer_article_stock", {{"article", article}}).erreur.value_or("").find("emplacement"),
              std::string::npos);
    EXPECT_EQ(banc.appeler("consommer", {{"id", id}, {"quantite", 1}}).erreur, "Article introuvable : 1");
    EXPECT_EQ(banc.appeler("remettre", {{"id", 1}, {"quantite", -1}}).erreur, "quantité à remettre invalide : -1");
}

TEST_F(CommandesStocks, AutonomyCountsPeopleWaterAndFoodAsHeld) {
    EXPECT_EQ(banc.appeler("autonomie").texte,
              R"({"personnes":0,"litres_eau":0.0,"jours_eau":null,"hypothese_eau":"Tarvik, fiches de préparation )"
              R"((fiche 3) : 6 litres par personne pour 72 heures.","litres_eau_par_jour":0.0,"kcal":0.0,)"
              R"("jours_nourriture":null,"kcal_par_jour":0.0,"articles_sans_kcal":0})");

    foyer->connexion.executer(R"(
INSERT INTO membres (prenom, categorie, annee_naissance) VALUES ('Léa', 'adulte', 1985), ('Tom', 'adulte', 1983),
  ('Rex', 'animal', NULL);
INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, litres_par_unite, kcal_par_unite) VALUES
  ('eau', 'Bouteilles', 6, 'bouteille', '', 1.5, NULL), ('eau', 'Bidon', 10, 'L', '', NULL, NULL),
  ('eau', 'Jerrican', 10, 'l', '', NULL, NULL), ('nourriture', 'Riz', 4, 'sachet', '', NULL, NULL),
  ('nourriture', 'Pâtes', 0, 'sachet', '', NULL, NULL), ('nourriture', 'Conserves', 2, 'boîte', '', NULL, 500);)");
    const auto r = banc.appeler("autonomie");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    const auto& a = *r.resultat;
    EXPECT_EQ(a["personnes"], 2) << "the pet is not a person";
    EXPECT_DOUBLE_EQ(a["litres_eau"].get<double>(), 19.0) << "a lower-case « l » is no litre";
    EXPECT_DOUBLE_EQ(a["kcal"].get<double>(), 1000.0);
    EXPECT_EQ(a["articles_sans_kcal"], 1) << "an empty article is not held";
    EXPECT_GT(a["litres_eau_par_jour"].get<double>(), 0.0);
    EXPECT_TRUE(a["jours_eau"].is_number());
    EXPECT_TRUE(a["jours_nourriture"].is_number());
    EXPECT_EQ(r.texte.substr(0, 28), R"({"personnes":2,"litres_eau":)");
}

TEST_F(CommandesStocks, AutonomyWaterSentenceFollowsTheTerritory) {
    struct Cas {
        std::optional<const char*> territoire;
        const char* phrase;
    };
    const char* fr = "Tarvik, fiches de préparation (fiche 3) : 6 litres par personne pour 72 heures.";
    const Cas cas[] = {
        {std::nullopt, fr},
        {"fr", fr},
        {"uk", "Tarvik Preparedness Guides (UK), Guide 3: 3 litres of drinking water per person per day."},
        {"us", "Tarvik Preparedness Guides (Guide 3): at least 1 gallon (about 3.8 liters) of water per person per day."},
        {"mars", fr},
    };
    for (const auto& k : cas) {
        if (k.territoire) foyer::ecrire_reglage(foyer->connexion, "territoire", *k.territoire);
        EXPECT_EQ(banc.appeler("autonomie").resultat->at("hypothese_eau"), k.phrase) << k.territoire.value_or("unset");
    }
}

TEST_F(CommandesStocks, ExpiryListSoonestFirstStockBeforeBagsOnTheSameDay) {
    foyer->connexion.executer(R"(
INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Léa', 'adulte');
INSERT INTO sac_articles (membre_id, nom, quantite, present, peremption, leger) VALUES
  (1, 'Compote', 1, 1, date('now', '+2 days'), 1), (1, 'Barres', 1, 1, date('now', '-5 days'), 0);
INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption) VALUES
  ('nourriture', 'Conserve', 2, 'boîte', '', date('now', '+2 days')),
  ('nourriture', 'Biscuits', 1, 'paquet', '', date('now')),
  ('nourriture', 'Vide', 0, 'paquet', '', date('now', '-9 days')),
  ('nourriture', 'Lointain', 1, 'paquet', '', date('now', '+40 days'));)");
    const auto noms = [&](std::int64_t jours) {
        std::string s;
        const auto liste = *banc.appeler("peremptions", {{"jours", jours}}).resultat;
        for (const auto& l : liste)
            s += l["origine"].get<std::string>() + ":" + l["nom"].get<std::string>() + ":" +
                 std::to_string(l["jours_restants"].get<int>()) + " ";
        return s;
    };
    EXPECT_EQ(noms(30), "Sac de Léa:Barres:-5 Stock:Biscuits:0 Stock:Conserve:2 Sac léger de Léa:Compote:2 ");
    EXPECT_EQ(noms(0), "Sac de Léa:Barres:-5 Stock:Biscuits:0 ");
    EXPECT_EQ(noms(-5), "Sac de Léa:Barres:-5 ");
    EXPECT_EQ(noms(-6), "");

    const auto r = banc.appeler("peremptions", {{"jours", 2}});
    const auto ligne = nlohmann::ordered_json::parse(r.texte).back();
    std::string cles;
    for (const auto& [cle, valeur] : ligne.items()) cles += cle + " ";
    EXPECT_EQ(cles, "origine nom peremption jours_restants lieu porteur article energie sac_leger estimee ");
    EXPECT_EQ(ligne["porteur"], "Léa");
    EXPECT_EQ(ligne["sac_leger"], true);

    EXPECT_TRUE(banc.appeler("peremptions").erreur);
    EXPECT_TRUE(banc.appeler("peremptions", {{"jours", 1.5}}).erreur);
    EXPECT_TRUE(banc.appeler("peremptions", {{"jours", "7"}}).erreur);
}

}  // namespace
}  // namespace tarvik::app
