// The go-bag commands through the real registry: argument reading, answers,
// refusals, and writes refused while the vault is locked.
#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

struct Banc : test::BancCommandes {
    Banc() {
        etats.enregistrer(foyer_);
        foyer_->connexion.executer(
            "INSERT INTO membres (id, prenom, categorie, annee_naissance) VALUES (1, 'Ana', 'adulte', NULL), "
            "(2, 'Lou', 'enfant', CAST(strftime('%Y', 'now') AS INTEGER) - 15)");
    }
    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
};

TEST(CommandesSacs, ItemsListsAndTheBagView) {
    Banc banc;
    EXPECT_EQ(banc.appeler("remplir_liste_de_depart", {{"membreId", 1}}).resultat, json(35));
    EXPECT_EQ(banc.appeler("remplir_liste_de_depart", {{"membreId", 1}, {"formule", nullptr}, {"leger", nullptr}}).resultat,
              json(0));
    const auto id = banc.appeler(
        "enregistrer_article_sac",
        {{"article", {{"membre_id", 1}, {"nom", "Lampe frontale"}, {"quantite", 1}, {"present", true}, {"energie_le", nullptr},
                      {"piles", {{"format", "AAA"}, {"chimie", "alcaline"}, {"par_jeu", 3}, {"rechange", 3}, {"consommation_ma", 110}}}}}});
    ASSERT_TRUE(id.resultat) << *id.erreur;
    const auto vue = banc.appeler("sac", {{"membreId", 1}});
    ASSERT_TRUE(vue.resultat) << *vue.erreur;
    EXPECT_EQ((*vue.resultat)["articles"].size(), 36u);
    const auto& lampe = (*vue.resultat)["articles"][35];
    EXPECT_EQ(lampe["autonomie"], json({{"heures_par_jeu", 10.0}, {"jeux", 2}, {"heures", 20.0}, {"capacite_mah", 1100.0}}));
    EXPECT_EQ(lampe["foyer"]["attribue"], 2.0);  // with the list's "Lampe frontale et piles de rechange"
    EXPECT_EQ(vue.texte.find("{\"membre\":{"), 0u);

    EXPECT_EQ(banc.appeler("sac", {{"membreId", 99}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("sac", {{"membreId", 2}, {"leger", true}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("sac", {{"membreId", 1}, {"leger", true}}).resultat->at("leger"), true);

    const auto liste = banc.appeler("liste_conseillee_sac", {{"membreId", 1}, {"leger", false}});
    ASSERT_TRUE(liste.resultat);
    EXPECT_EQ((*liste.resultat)[0]["dans_le_sac"], true);
    EXPECT_EQ(banc.appeler("supprimer_article_sac", {{"id", *id.resultat}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("supprimer_article_sac", {{"id", *id.resultat}}).resultat, json(nullptr));  // already gone
    EXPECT_EQ(banc.appeler("supprimer_article_sac", {{"id", 999}}).resultat, json(nullptr));

    // Battery figures out of range are normalised, not refused.
    const auto radio = banc.appeler(
        "enregistrer_article_sac",
        {{"article", {{"membre_id", 1}, {"nom", "Lampe frontale"}, {"quantite", 1}, {"present", false},
                      {"piles", {{"format", "AA"}, {"chimie", "alcaline"}, {"par_jeu", 2}, {"rechange", -2},
                                 {"heures_par_jeu", 0}, {"consommation_ma", -5}}}}}});
    ASSERT_TRUE(radio.resultat) << *radio.erreur;
    EXPECT_EQ(foyer::test::lignes(banc.foyer_->connexion, "SELECT piles_rechange, heures_par_jeu, consommation_ma FROM "
                                                          "sac_articles WHERE id = " + radio.resultat->dump()),
              "0|∅|∅\n");
}

TEST(CommandesSacs, CarriersVolumesAndChecks) {
    Banc banc;
    EXPECT_EQ(banc.appeler("definir_porteur", {{"membreId", 1}, {"porteurId", 2}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("definir_porteur", {{"membreId", 2}, {"porteurId", 2}}).erreur,
              "seul un adulte ou un adolescent du foyer peut porter ces affaires");
    EXPECT_EQ(banc.appeler("definir_porteur", {{"membreId", 1}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("definir_volume_sac", {{"membreId", 1}, {"litres", 30}}).resultat, json(nullptr));
    EXPECT_EQ(banc.appeler("definir_volume_sac", {{"membreId", 1}, {"litres", 25.5}, {"leger", true}}).erreur,
              "volume de sac inconnu : 25.5 L");
    EXPECT_EQ(banc.appeler("marquer_sac_verifie", {{"membreId", 1}}).resultat, json(nullptr));
    const auto vue = *banc.appeler("sac", {{"membreId", 1}}).resultat;
    EXPECT_EQ(vue["volume_l"], 30.0);
    EXPECT_EQ(vue["verification_due"], false);
    EXPECT_EQ(foyer::test::lignes(banc.foyer_->connexion, "SELECT porte_par, sac_leger_litres FROM membres WHERE id = 1"),
              "∅|∅\n");
}

TEST(CommandesSacs, ArgumentRefusalsNameTheField) {
    Banc banc;
    const json base = {{"membre_id", 1}, {"nom", "Lampe frontale"}, {"quantite", 1}, {"present", false}};
    auto avec = [&](const json& ajout) {
        json a = base;
        a.update(ajout);
        return banc.appeler("enregistrer_article_sac", {{"article", a}}).erreur.value_or("<succès>");
    };
    EXPECT_NE(avec({{"confie", nullptr}}).find("« confie »"), std::string::npos);
    EXPECT_NE(avec({{"leger", nullptr}}).find("« leger »"), std::string::npos);
    EXPECT_NE(avec({{"piles", {{"format", "AA"}, {"chimie", "alcaline"}, {"par_jeu", 2}}}}).find("« piles.rechange »"),
              std::string::npos);
    EXPECT_NE(avec({{"piles", {{"format", "AA"}, {"chimie", "alcaline"}, {"par_jeu", "2"}, {"rechange", 0}}}})
                  .find("« piles.par_jeu »"),
              std::string::npos);
    EXPECT_NE(avec({{"piles", 3}}).find("« piles »"), std::string::npos);
    json sans_nom = base;
    sans_nom.erase("nom");
    EXPECT_NE(banc.appeler("enregistrer_article_sac", {{"article", sans_nom}}).erreur->find("« nom »"), std::string::npos);
    EXPECT_EQ(avec({{"piles", {{"format", "AA"}, {"chimie", "alcaline"}, {"par_jeu", 2}, {"rechange", 0}}}}), "<succès>");
    EXPECT_EQ(banc.appeler("remplir_liste_de_depart", {{"membreId", 2}, {"leger", true}}).erreur,
              "seul un adulte a un sac léger");
    EXPECT_EQ(foyer::test::entier(banc.foyer_->connexion, "SELECT count(*) FROM sac_articles"), 1);
}

TEST(CommandesSacs, ReadsAndWritesRefusedWhileTheVaultIsLocked) {
    test::BancCommandes banc;
    banc.etats.enregistrer(std::make_shared<foyer::EtatFoyer>());  // the in-memory stand-in
    const std::string verrouille = "Données personnelles verrouillées : déverrouillez Tarvik.";
    const json article = {{"membre_id", 1}, {"nom", "Sifflet"}, {"quantite", 1}, {"present", false}};
    EXPECT_EQ(banc.appeler("enregistrer_article_sac", {{"article", article}}).erreur, verrouille);
    EXPECT_EQ(banc.appeler("remplir_liste_de_depart", {{"membreId", 1}}).erreur, verrouille);
    EXPECT_EQ(banc.appeler("definir_porteur", {{"membreId", 1}}).erreur, verrouille);
    EXPECT_EQ(banc.appeler("definir_volume_sac", {{"membreId", 1}, {"litres", 20}}).erreur, verrouille);
    EXPECT_EQ(banc.appeler("marquer_sac_verifie", {{"membreId", 1}}).erreur, verrouille);
    EXPECT_EQ(banc.appeler("supprimer_article_sac", {{"id", 1}}).erreur, verrouille);
    EXPECT_EQ(banc.appeler("sac", {{"membreId", 1}}).erreur, verrouille) << "the stand-in is no empty household";
}

}  // namespace
}  // namespace tarvik::app
