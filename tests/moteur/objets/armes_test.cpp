#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moteur/objets/armes.h"
#include "moteur/objets/articles_stock.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::objets {
namespace {

using nlohmann::json;

// One stock article of the case, with the details saved for it (none: no row).
struct ArticleCas {
    const char* categorie;
    const char* nom;
    double quantite;
    std::optional<DetailsArme> details;
    const char* unite = "unité";
};

DetailsArme d(const char* classement, const char* conservation, std::optional<bool> dechargee = std::nullopt,
              bool neutralisee = false) {
    return {0, classement, "", conservation, dechargee, neutralisee};
}

class RangementArmes : public test::FoyerAvecLieux {
protected:
    std::int64_t article(const ArticleCas& a) {
        const auto id = enregistrer_article_stock(c_, {std::nullopt, a.categorie, a.nom, a.quantite, a.unite, ""});
        if (a.details) {
            auto details = *a.details;
            details.article_id = id;
            ecrire_details_arme(c_, details);
        }
        return id;
    }

    // Each finding as "cle niveau article: names or figures".
    std::vector<std::string> constats() {
        std::vector<std::string> lignes;
        for (const auto& r : verifier_rangement_armes(c_).recommandations) {
            std::string ligne = r.cle + " " + std::string(texte_niveau(r.niveau)) + " " + std::string(*r.source->article);
            if (r.valeurs.contains("noms")) {
                ligne += ":";
                for (const auto& nom : r.valeurs["noms"]) ligne += " " + nom.get<std::string>();
            } else {
                ligne += ": " + r.valeurs.dump();
            }
            lignes.push_back(ligne);
        }
        return lignes;
    }
};

TEST_F(RangementArmes, EachRuleNamesWhatItSelects) {
    struct Cas {
        const char* nom;
        std::vector<ArticleCas> articles;
        bool coffre_place;
        std::vector<std::string> attendus;
    };
    const std::vector<Cas> cas{
        {"weapon without details", {{"armes", "Fusil", 2}}, false,
         {"armes-classement conseille R311-2: Fusil", "armes-rangement conseille R314-2: Fusil"}},
        {"unstated fields, weapons before ammunition",
         {{"munitions", "Balles", 10, d("", "")}, {"armes", "Zeta", 1, d("", "coffre")}}, true,
         {"armes-classement conseille R311-2: Zeta Balles", "armes-rangement conseille R314-2: Balles"}},
        {"A dismantled", {{"armes", "Fusil", 1, d("A", "demontee")}}, true,
         {"armes-coffre-obligatoire prioritaire R314-3: Fusil"}},
        {"A unstated storage", {{"armes", "Fusil", 1, d("A", "")}}, true, {"armes-rangement conseille R314-2: Fusil"}},
        {"B in a strong room", {{"armes", "Fusil", 1, d("B", "piece-forte")}}, false, {}},
        {"C and unknown unprotected", {{"armes", "Carabine", 1, d("C", "aucune")}, {"armes", "Vieux", 1, d("", "aucune")}},
         true,
         {"armes-classement conseille R311-2: Vieux", "armes-non-securisees prioritaire R314-4: Carabine Vieux"}},
        {"D unprotected", {{"armes", "Arc", 1, d("D", "aucune")}}, true, {"armes-acces-libre conseille R314-2: Arc"}},
        {"stored loaded, unstated not selected",
         {{"armes", "Pistolet", 1, d("B", "coffre", false)}, {"armes", "Revolver", 1, d("B", "coffre")}}, true,
         {"armes-chargees prioritaire R314-2: Pistolet"}},
        {"A and B ammunition outside a safe",
         {{"munitions", "Balles A", 10, d("A", "libre")}, {"munitions", "Balles B", 10, d("B", "ferme-a-part")}}, true,
         {"munitions-coffre-obligatoire prioritaire R314-3: Balles A Balles B"}},
        {"C ammunition with the weapons", {{"munitions", "Cartouches", 50, d("C", "avec-armes")}}, true,
         {"munitions-a-part prioritaire R314-4: Cartouches"}},
        {"D ammunition with the weapons", {{"munitions", "Plombs", 50, d("D", "avec-armes")}}, true,
         {"munitions-separees conseille R314-2: Plombs"}},
        {"D ammunition free", {{"munitions", "Plombs", 50, d("D", "libre")}}, true,
         {"munitions-acces-libre conseille R314-4: Plombs"}},
        {"free ammunition of unknown category raises the level",
         {{"munitions", "Plombs", 50, d("D", "libre")}, {"munitions", "Inconnues", 5, d("", "libre")}}, true,
         {"armes-classement conseille R311-2: Inconnues", "munitions-acces-libre prioritaire R314-4: Inconnues Plombs"}},
        {"1000 B cartridges per B weapon is allowed",
         {{"armes", "Pistolet", 1, d("B", "coffre")}, {"munitions", "9 mm", 1000, d("B", "coffre-a-part"), "cartouche"}},
         true, {}},
        {"1001 B cartridges for one B weapon",
         {{"armes", "Pistolet", 1, d("B", "coffre")}, {"munitions", "9 mm", 1001, d("B", "coffre-a-part"), "cartouche"}},
         true, {R"(munitions-plafond prioritaire R312-49: {"n":1001,"armes":1})"}},
        {"boxes do not count toward the cap",
         {{"armes", "Pistolet", 1, d("B", "coffre")}, {"munitions", "9 mm", 5000, d("B", "coffre-a-part"), "boîte"}},
         true, {}},
        {"safe not on the plan, category C", {{"armes", "Carabine", 1, d("C", "coffre")}}, false,
         {"coffre-a-placer conseille R314-4: Carabine"}},
        {"safe not on the plan, with B ammunition",
         {{"armes", "Carabine", 1, d("C", "coffre")}, {"munitions", "9 mm", 10, d("B", "avec-armes")},
          {"munitions", "Chevrotine", 10, d("C", "coffre-a-part")}},
         false,
         {"munitions-separees conseille R314-2: 9 mm", "coffre-a-placer prioritaire R314-3: Carabine 9 mm Chevrotine"}},
        {"safe on the plan", {{"armes", "Carabine", 1, d("C", "coffre")}}, true, {}},
        {"deactivated weapon takes part in no rule", {{"armes", "Souvenir", 1, d("C", "aucune", false, true)}}, false, {}},
        {"empty articles take part in no rule", {{"armes", "Fusil", 0}, {"munitions", "Balles", 0, d("", "libre")}},
         false, {}},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        c_.executer("DELETE FROM stock_articles; DELETE FROM objets WHERE genre = 'coffre-armes'");
        if (k.coffre_place) nouveau("coffre-armes");
        for (const auto& a : k.articles) article(a);
        EXPECT_EQ(constats(), k.attendus);
    }
}

TEST_F(RangementArmes, TheReviewLooksOnlyWhenTheGivenStockHoldsWeaponsOrAmmunition) {
    article({"nourriture", "Riz", 3});
    const auto fusil = article({"armes", "Fusil", 0});
    EXPECT_TRUE(recommandations_rangement_armes(c_, charger_articles_stock(c_)).empty());
    c_.executer("UPDATE stock_articles SET quantite = 1 WHERE id = " + std::to_string(fusil));
    const auto stock = charger_articles_stock(c_);
    EXPECT_EQ(recommandations_rangement_armes(c_, stock).size(), verifier_rangement_armes(c_).recommandations.size());
    EXPECT_FALSE(recommandations_rangement_armes(c_, stock).empty());
    article({"munitions", "Balles", 10, d("C", "avec-armes")});
    c_.executer("UPDATE stock_articles SET quantite = 0 WHERE id = " + std::to_string(fusil));
    EXPECT_FALSE(recommandations_rangement_armes(c_, charger_articles_stock(c_)).empty());
}

TEST_F(RangementArmes, FindingsCarryTheirSentenceSourceAndAction) {
    article({"armes", "Pistolet", 2, d("B", "coffre")});
    article({"munitions", "9 mm", 2000.6, d("B", "coffre-a-part"), "cartouche"});
    const auto j = bilan_armes_en_json(verifier_rangement_armes(c_));
    ASSERT_EQ(j["recommandations"].size(), 2u);
    EXPECT_EQ(j["recommandations"][0].dump(),
              R"({"cle":"munitions-plafond","theme":"stocks","niveau":"prioritaire","texte":"2001 cartouches de )"
              R"(catégorie B pour 2 arme(s) de cette catégorie : la loi limite la détention à 1 000 munitions par )"
              R"(arme.","source":{"document":"reglementation-armes","libelle":"Code de la sécurité intérieure",)"
              R"("page":null,"article":"R312-49"},"action":{"genre":"stocks"},"valeurs":{"n":2001,"armes":2}})");
    EXPECT_EQ(j["recommandations"][1]["texte"],
              "Coffre-fort ou armoire forte déclaré pour Pistolet, 9 mm, mais placé dans aucune pièce du logement : "
              "placez-le sur le plan du logement.");
    EXPECT_EQ(j["recommandations"][1]["action"].dump(), R"({"genre":"lieu"})");
}

TEST_F(RangementArmes, TotalsCountWeaponsAndNonEmptyAmmunitionAndListEveryDetailsRow) {
    const auto vide = article({"armes", "Fusil", 0, d("C", "coffre")});
    article({"armes", "Negatif", -1});
    article({"armes", "Souvenir", 1, d("C", "aucune", false, true)});
    article({"munitions", "A", 50});
    article({"munitions", "B", 0, d("C", "libre")});
    article({"munitions", "C", 200});
    article({"eau", "Bouteilles", 6});
    const auto bilan = verifier_rangement_armes(c_);
    EXPECT_EQ(bilan.armes, 1);
    EXPECT_EQ(bilan.munitions, 2u);
    EXPECT_FALSE(bilan.coffre_place);
    ASSERT_EQ(bilan.details.size(), 3u);
    EXPECT_EQ(bilan.details[0].article_id, vide);
    EXPECT_EQ(details_arme_en_json(bilan.details[1]).dump(),
              R"({"article_id":3,"classement":"C","type_arme":"","conservation":"aucune","dechargee":false,)"
              R"("neutralisee":true})");
    EXPECT_EQ(bilan_armes_en_json(bilan).begin().key(), "armes");
}

TEST_F(RangementArmes, SavingChecksTheArticleAndEachValueAndReplacesTheRow) {
    const auto arme = article({"armes", "Fusil", 1});
    const auto balles = article({"munitions", "Balles", 10});
    const auto eau = article({"eau", "Bouteilles", 6});
    struct Refus {
        DetailsArme details;
        const char* message;
    };
    const std::vector<Refus> refus{
        {{eau, "A", "", "coffre", true, false}, "Cet article n'est ni une arme ni des munitions."},
        {{999, "A", "", "coffre", true, false}, "Cet article n'est ni une arme ni des munitions."},
        {{arme, "E", "poing", "coffre", true, false}, "classement inconnu : « E »"},
        {{arme, "a", "x", "coffre", true, false}, "classement inconnu : « a »"},
        {{arme, "A", "fusil", "coffre", true, false}, "type d'arme inconnu : « fusil »"},
        {{arme, "A", "epaule", "libre", true, false}, "rangement inconnu : « libre »"},
        {{balles, "C", "", "coffre", std::nullopt, false}, "rangement inconnu : « coffre »"},
    };
    ecrire_details_arme(c_, {arme, "B", "epaule", "coffre", true, false});
    for (const auto& r : refus) {
        SCOPED_TRACE(r.message);
        EXPECT_EQ(tarvik::test::message_de([&] { ecrire_details_arme(c_, r.details); }), r.message);
    }
    EXPECT_EQ(verifier_rangement_armes(c_).details.at(0).classement, "B");
    try {
        ecrire_details_arme(c_, {arme, "E", "", "", {}, false});
        ADD_FAILURE();
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::anglais), "unknown classement: “E”");
    }

    ecrire_details_arme(c_, {balles, "C", "poing", "avec-armes", false, true});
    ecrire_details_arme(c_, {arme, "D", "autre", "antivol", std::nullopt, true});
    const auto details = verifier_rangement_armes(c_).details;
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details_arme_en_json(details[0]).dump(),
              R"({"article_id":1,"classement":"D","type_arme":"autre","conservation":"antivol","dechargee":null,)"
              R"("neutralisee":true})");
    EXPECT_EQ(details_arme_en_json(details[1]).dump(),
              R"({"article_id":2,"classement":"C","type_arme":"","conservation":"avec-armes","dechargee":null,)"
              R"("neutralisee":false})");
}

TEST_F(RangementArmes, ALoadedStateThatIsNotAnIntegerEndsTheReview) {
    const auto arme = article({"armes", "Fusil", 1, d("C", "coffre")});
    c_.executer("UPDATE stock_armes SET dechargee = 'oui' WHERE article_id = " + std::to_string(arme));
    EXPECT_THROW(verifier_rangement_armes(c_), Erreur);
}

}  // namespace
}  // namespace tarvik::objets
