#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"

namespace tarvik::app {
namespace {

class CommandesReactions : public ::testing::Test {
protected:
    CommandesReactions() {
        banc.etats.enregistrer(foyer);
        foyer->connexion.executer("INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal')");
    }
    static nlohmann::json arguments(const char* depart, nlohmann::json habitation = 1, const char* scenario = "inondation") {
        return {{"habitationId", habitation}, {"scenario", scenario}, {"depart", depart}, {"situation", "L'eau monte"}};
    }
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(CommandesReactions, AnswersTheSheetOrOneSentence) {
    const auto r = banc.appeler("preparer_reactions", arguments("partir-trois-jours"));
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.texte.substr(0, 50), R"({"scenario":"Inondation","depart":"partir-trois-jo)");
    EXPECT_NE(r.texte.find(R"(,"objets_au_lieu":0,"objets":[],"manquants":[)"), std::string::npos) << r.texte;
    EXPECT_NE(r.resultat->at("source").get<std::string>().find("Ce qui se passe : L'eau monte\n"), std::string::npos);

    EXPECT_EQ(banc.appeler("preparer_reactions", arguments("rester", 2)).erreur, "Lieu d'habitation introuvable.");
    EXPECT_EQ(banc.appeler("preparer_reactions", arguments("rester", 1, "tornade")).erreur, "Scénario inconnu : tornade");
}

TEST_F(CommandesReactions, ArgumentsAreCheckedBeforeTheSheet) {
    // A bad decision is refused even for a place that does not exist.
    for (const char* depart : {"partir", "Rester", ""}) {
        const auto r = banc.appeler("preparer_reactions", arguments(depart, 99));
        ASSERT_TRUE(r.erreur) << depart;
        EXPECT_NE(r.erreur->find("depart"), std::string::npos) << *r.erreur;
    }
    auto sans_situation = arguments("rester");
    sans_situation.erase("situation");
    EXPECT_NE(banc.appeler("preparer_reactions", sans_situation).erreur.value_or("").find("situation"), std::string::npos);
    EXPECT_NE(banc.appeler("preparer_reactions", arguments("rester", "1")).erreur.value_or("").find("habitationId"),
              std::string::npos);
    // Any length of situation is accepted.
    auto longue = arguments("rester");
    longue["situation"] = std::string(100000, 'a');
    EXPECT_FALSE(banc.appeler("preparer_reactions", longue).erreur);
}

}  // namespace
}  // namespace tarvik::app
