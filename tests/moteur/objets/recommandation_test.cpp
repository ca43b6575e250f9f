#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moteur/objets/recommandation.h"

namespace tarvik::objets {
namespace {

using json = nlohmann::ordered_json;
using G = ActionRecommandation::Genre;
using N = NiveauRecommandation;

Recommandation finding(std::string cle, N niveau) {
    Recommandation r;
    r.cle = std::move(cle);
    r.niveau = niveau;
    return r;
}

TEST(Recommandation, ExchangeFormKeepsItsKeyOrderAndLeavesOutOnlyNullValues) {
    struct Cas {
        const char* nom;
        std::optional<SourceRecommandation> source;
        std::optional<ActionRecommandation> action;
        json valeurs;
        const char* attendu;  // after "texte"
    };
    const std::vector<Cas> cas{
        {"nothing optional", std::nullopt, std::nullopt, nullptr, R"("source":null,"action":null})"},
        {"empty object kept", std::nullopt, std::nullopt, json::object(), R"("source":null,"action":null,"valeurs":{}})"},
        {"empty array kept", std::nullopt, std::nullopt, json::array(), R"("source":null,"action":null,"valeurs":[]})"},
        {"reference without page or article", SourceRecommandation{"guide", "Guide", std::nullopt, std::nullopt},
         std::nullopt, nullptr, R"("source":{"document":"guide","libelle":"Guide","page":null,"article":null},"action":null})"},
        {"reference with both", SourceRecommandation{"guide", "Guide", 12, "R314-3"}, ActionRecommandation{G::stocks, {}},
         json{{"noms", {"a"}}},
         R"("source":{"document":"guide","libelle":"Guide","page":12,"article":"R314-3"},"action":{"genre":"stocks"},"valeurs":{"noms":["a"]}})"},
        {"household tab", std::nullopt, ActionRecommandation{G::foyer, "membres"}, nullptr,
         R"("source":null,"action":{"genre":"foyer","onglet":"membres"}})"},
        {"crisis plan", std::nullopt, ActionRecommandation{G::plancrise, "inondation"}, nullptr,
         R"("source":null,"action":{"genre":"plancrise","scenario":"inondation"}})"},
        {"scenario", std::nullopt, ActionRecommandation{G::scenario, "seisme"}, nullptr,
         R"("source":null,"action":{"genre":"scenario","scenario":"seisme"}})"},
        {"family plan carries no text", std::nullopt, ActionRecommandation{G::planfamilial, "ignored"}, nullptr,
         R"("source":null,"action":{"genre":"planfamilial"}})"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        Recommandation r{"cle-x", ThemeRecommandation::lieu, N::conseille, "Texte.", k.source, k.action, k.valeurs};
        EXPECT_EQ(recommandation_en_json(r).dump(),
                  std::string(R"({"cle":"cle-x","theme":"lieu","niveau":"conseille","texte":"Texte.",)") + k.attendu);
    }
    EXPECT_EQ(recommandations_en_json({}).dump(), "[]");
}

TEST(Recommandation, SortingByLevelIsStable) {
    std::vector<Recommandation> liste{finding("1", N::conseille), finding("2", N::prioritaire), finding("3", N::conseille),
                                      finding("4", N::info), finding("5", N::prioritaire)};
    trier_par_niveau(liste);
    std::string ordre;
    for (const auto& r : liste) ordre += r.cle;
    EXPECT_EQ(ordre, "25134");

    std::vector<Recommandation> revue{finding("a", N::info), finding("b", N::prioritaire), finding("c", N::conseille),
                                      finding("d", N::prioritaire)};
    trier_par_niveau(revue);
    ordre.clear();
    for (const auto& r : revue) ordre += r.cle;
    EXPECT_EQ(ordre, "bdca");

    std::vector<Recommandation> autres{finding("6", N::info), finding("7", N::prioritaire)};
    ajouter_recommandations(liste, std::move(autres));
    ASSERT_EQ(liste.size(), 7u);
    EXPECT_EQ(liste[5].cle + liste[6].cle, "67");
}

TEST(Recommandation, StockIsEmptyWhenNoArticleOfTheCategoryIsAboveZero) {
    const auto article = [](const char* categorie, double quantite) {
        ArticleStock a;
        a.categorie = categorie;
        a.quantite = quantite;
        return a;
    };
    EXPECT_TRUE(stock_vide({}, "nourriture"));
    EXPECT_TRUE(stock_vide({article("nourriture", 0), article("nourriture", -1), article("eau", 5)}, "nourriture"));
    EXPECT_FALSE(stock_vide({article("nourriture", 0), article("nourriture", 0.5)}, "nourriture"));
}

}  // namespace
}  // namespace tarvik::objets
