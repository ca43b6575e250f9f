#include "app/territoire/annonce.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/doubles.h"

namespace tarvik::app {
namespace {

TEST(Territoire, RecordFollowsTheHouseholdSettingInItsFieldOrder) {
    Etats etats;
    auto foyer = std::make_shared<foyer::EtatFoyer>();
    etats.enregistrer(foyer);
    test::PontEnregistreur pont;

    annoncer_territoire(etats, pont);
    ASSERT_EQ(pont.textes_evenements.size(), 1u);
    EXPECT_EQ(pont.textes_evenements[0].rfind(R"({"id":"fr","etat":null,"comte":null,"unites":"metrique","numeros_urgence":[{"id":"samu","numero":"15")", 0), 0u)
        << pont.textes_evenements[0];
    EXPECT_EQ(pont.evenements[0].second["numeros_urgence"].size(), 5u);
    EXPECT_EQ(pont.evenements[0].second["region_radio"], "EU_868");

    foyer::ecrire_reglage(foyer->connexion, "territoire", "us");
    foyer::ecrire_reglage(foyer->connexion, "etat", "OR");
    annoncer_territoire(etats, pont);
    const auto& us = pont.evenements[1].second;
    EXPECT_EQ(us["id"], "us");
    EXPECT_EQ(us["etat"], "OR");
    EXPECT_EQ(us["comte"], nullptr);
    EXPECT_EQ(us["unites"], "imperial");
    EXPECT_EQ(us["region_radio"], "US");
    ASSERT_EQ(us["numeros_urgence"].size(), 3u);
    EXPECT_EQ(us["numeros_urgence"][1]["numero"], "1-800-222-1222");

    foyer::ecrire_reglage(foyer->connexion, "territoire", "gb");
    annoncer_territoire(etats, pont);
    EXPECT_EQ(pont.evenements[2].second["id"], "fr") << "an unknown value is France";
    foyer::ecrire_reglage(foyer->connexion, "territoire", "UK");
    annoncer_territoire(etats, pont);
    EXPECT_EQ(pont.evenements[3].second["unites"], "britannique");
    EXPECT_EQ(pont.evenements[3].second["numeros_urgence"][4]["detail"], "Sourds, malentendants, après inscription");
}

}  // namespace
}  // namespace tarvik::app
