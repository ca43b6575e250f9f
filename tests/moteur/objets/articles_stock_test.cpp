#include "moteur/objets/articles_stock.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "tests/kit/kit.h"

namespace tarvik::objets {
namespace {

using tarvik::test::message_de;

class ArticlesStock : public ::testing::Test {
protected:
    std::int64_t ajouter(const std::string& categorie, const std::string& nom, double quantite,
                         std::optional<std::string> peremption = std::nullopt) {
        return enregistrer_article_stock(c_, {std::nullopt, categorie, nom, quantite, "unité", "", peremption});
    }
    double quantite(std::int64_t id) {
        auto r = c_.preparer("SELECT quantite FROM stock_articles WHERE id = ?1");
        r.lier(1, id);
        return r.pas() ? r.reel(0) : -1;
    }
    std::string journal(std::int64_t id) {
        auto r = c_.preparer("SELECT group_concat(quantite, ' ') FROM consommations WHERE article_id = ?1 ORDER BY id");
        r.lier(1, id);
        return r.pas() && !r.est_nul(0) ? r.texte(0) : "";
    }
    std::string ajoute_le(std::int64_t id) {
        auto r = c_.preparer("SELECT coalesce(ajoute_le, '∅') FROM stock_articles WHERE id = ?1");
        r.lier(1, id);
        r.pas();
        return r.texte(0);
    }

    base::Connexion c_ = foyer::ouvrir_base_foyer();
};

TEST_F(ArticlesStock, TakeOutLogsWhatReallyLeftAndPutBackIsNegative) {
    const auto id = ajouter("nourriture", "Riz", 2);
    consommer_article(c_, id, 3);
    EXPECT_EQ(quantite(id), 0);
    EXPECT_EQ(journal(id), "2.0");
    for (double q : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(message_de([&] { consommer_article(c_, id, q); }), "Quantité invalide.") << q;
    EXPECT_EQ(message_de([&] { remettre_article(c_, id, 0); }), "quantité à remettre invalide : 0");
    EXPECT_EQ(message_de([&] { remettre_article(c_, id, -1); }), "quantité à remettre invalide : -1");
    remettre_article(c_, id, 2.5);
    EXPECT_EQ(quantite(id), 2.5);
    EXPECT_EQ(journal(id), "2.0 -2.5");
    EXPECT_EQ(message_de([&] { consommer_article(c_, 999, 1); }), "Article introuvable : 999");
    EXPECT_EQ(message_de([&] { remettre_article(c_, 999, 1); }), "Article introuvable : 999");

    supprimer_article_stock(c_, id);
    EXPECT_EQ(journal(id), "");
    EXPECT_EQ(message_de([&] { supprimer_article_stock(c_, id); }), tarvik::test::sans_erreur);
}

TEST_F(ArticlesStock, SavingDatesARestockFromEmptyAndRefusesAnUnknownId) {
    const auto id = ajouter("eau", "Bouteilles", 0);
    EXPECT_NE(ajoute_le(id), "∅");
    c_.executer("UPDATE stock_articles SET ajoute_le = '2020-01-01'");
    auto a = charger_articles_stock(c_).at(0);
    a.quantite = 0;
    enregistrer_article_stock(c_, a);
    EXPECT_EQ(ajoute_le(id), "2020-01-01");  // 0 over 0
    a.quantite = 5;
    enregistrer_article_stock(c_, a);
    EXPECT_NE(ajoute_le(id), "2020-01-01");  // 5 over 0: restocked
    c_.executer("UPDATE stock_articles SET ajoute_le = '2020-01-01'");
    a.quantite = 3;
    enregistrer_article_stock(c_, a);
    EXPECT_EQ(ajoute_le(id), "2020-01-01");  // 3 over 5

    a.id = 999;
    EXPECT_EQ(message_de([&] { enregistrer_article_stock(c_, a); }), "Article introuvable : 999");
    EXPECT_EQ(charger_articles_stock(c_).size(), 1u);
}

TEST_F(ArticlesStock, ListedByCategoryThenExpiryThenName) {
    ajouter("nourriture", "Zèbre", 1);
    ajouter("nourriture", "Aaa", 1);
    ajouter("nourriture", "Conserves", 1, "2026-01-10");
    ajouter("eau", "Citerne du jardin", 100);
    ajouter("nourriture", "Bbb", 1);
    c_.executer("UPDATE stock_articles SET ajoute_le = '2025-09-01'");
    const auto liste = charger_articles_stock(c_);
    std::vector<std::string> noms;
    for (const auto& a : liste) noms.push_back(a.nom);
    ASSERT_EQ(liste.size(), 5u);
    EXPECT_EQ(liste[0].nom, "Citerne du jardin");
    // A water article with no kind of its own counts as water.
    EXPECT_TRUE(liste[0].peremption_estimee.has_value());
    EXPECT_EQ(liste[1].nom, "Conserves");
    EXPECT_EQ(liste[1].peremption_estimee, std::nullopt);  // an entered date is never estimated
    const auto j = serialiser_article_stock(liste[1]);
    EXPECT_EQ(j.dump(),
              R"({"id":3,"categorie":"nourriture","nom":"Conserves","quantite":1.0,"unite":"unité","emplacement":"",)"
              R"("peremption":"2026-01-10","litres_par_unite":null,"kcal_par_unite":null,"peremption_estimee":null})");
    std::vector<std::string> sans_date(noms.begin() + 2, noms.end());
    EXPECT_EQ(sans_date, (std::vector<std::string>{"Aaa", "Bbb", "Zèbre"}));
}

TEST_F(ArticlesStock, SameCategoryAndDateListedByName) {
    ajouter("nourriture", "Riz", 1, "2026-01-10");
    ajouter("eau", "Bidon", 1, "2026-03-01");
    ajouter("nourriture", "Pâtes", 1, "2026-01-10");
    ajouter("nourriture", "Lentilles", 1, "2026-01-09");
    ajouter("nourriture", "Farine", 1, "2026-01-10");
    std::vector<std::string> noms;
    for (const auto& a : charger_articles_stock(c_)) noms.push_back(a.nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"Bidon", "Lentilles", "Farine", "Pâtes", "Riz"}));
}

}  // namespace
}  // namespace tarvik::objets
