#include <gtest/gtest.h>

#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/commandes_kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

class CommandesPotager : public ::testing::Test {
protected:
    CommandesPotager() { banc.etats.enregistrer(foyer); }
    void regler(std::string_view cle, std::string_view valeur) { foyer::ecrire_reglage(foyer->connexion, cle, valeur); }
    void lieu_principal(std::string code_postal) {
        foyer::ecrire_habitation(
            foyer->connexion,
            foyer::habitation_depuis_json({{"nom", "Maison"}, {"role", "principal"}, {"code_postal", code_postal},
                                           {"commune", "Amherst"}, {"logement", "maison"}, {"etage", 0},
                                           {"espace_refuge", false}, {"chauffage_combustion", false},
                                           {"groupe_electrogene", false}, {"expositions", json::array()},
                                           {"notes", ""}}));
    }
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(CommandesPotager, FrenchCalendarArgumentsAndAnswers) {
    const auto r = banc.appeler("calendrier_potager", {{"zone", "nord-ouest"}, {"mois", 3}});
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_EQ(r.resultat->at("semer").size(), 6u);
    EXPECT_EQ(r.texte.find(R"({"zone":{"id":"nord-ouest")"), 0u);
    const auto abri = banc.appeler("calendrier_potager", {{"zone", "nord-ouest"}, {"mois", 3}, {"abri", true}});
    for (const auto& e : abri.resultat->at("planter")) EXPECT_TRUE(e.at("abri").get<bool>());
    EXPECT_EQ(banc.appeler("calendrier_potager", {{"zone", "Nord-ouest"}, {"mois", 13}}).erreur,
              "zone climatique inconnue : Nord-ouest");
    EXPECT_TRUE(banc.appeler("calendrier_potager", {{"zone", "sud"}, {"mois", -1}}).erreur);
    EXPECT_TRUE(banc.appeler("calendrier_potager", {{"zone", "sud"}, {"mois", 3}, {"abri", "oui"}}).erreur);
    const auto catalogue = banc.appeler("catalogue_potager");
    ASSERT_TRUE(catalogue.resultat);
    EXPECT_EQ(catalogue.resultat->at("zones").size(), 4u);
}

TEST_F(CommandesPotager, AreaEstimateChecksTheShareThenTheYields) {
    foyer::Membre m;
    m.prenom = "Ana";
    m.categorie = "adulte";
    foyer::ecrire_membre(foyer->connexion, m);
    EXPECT_EQ(banc.appeler("surface_potager", {{"part", 0}}).erreur,
              "la part à produire doit être comprise entre 0 et 100 %");
    // The public copy of the base gives no yields; the catalogue says so before any estimate is asked.
    const std::string sans_rendements = "Les rendements de la base Pépinière-Mesclun ne sont pas encore importés dans Tarvik.";
    EXPECT_EQ(banc.appeler("surface_potager", {{"part", 0.5}}).erreur, sans_rendements);
    EXPECT_EQ(banc.appeler("catalogue_potager").resultat->value("message_surface", json()), sans_rendements);
    EXPECT_TRUE(banc.appeler("surface_potager", {{"part", "moitié"}}).erreur);
}

TEST_F(CommandesPotager, TerritoryChoosesTheToxicPlantsSheet) {
    const auto titre = [&] { return banc.appeler("fiche_plantes_toxiques").resultat->at("titre").get<std::string>(); };
    EXPECT_EQ(titre(), "Plantes toxiques et confusions dangereuses");
    regler("territoire", "de");
    EXPECT_EQ(titre(), "Plantes toxiques et confusions dangereuses");
    regler("territoire", " US ");
    EXPECT_EQ(banc.appeler("fiche_plantes_toxiques").resultat->at("urgence").size(), 1u);
    regler("territoire", "uk");
    EXPECT_EQ(banc.appeler("fiche_plantes_toxiques").resultat->at("urgence").size(), 6u);
}

TEST_F(CommandesPotager, UsCatalogueLooksUpTheMainPlaceWhateverTheTerritory) {
    lieu_principal(" 01003 ");
    regler("etat", "ny");
    auto r = banc.appeler("catalogue_potager_us");
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_TRUE(r.resultat->at("etat").is_null());
    EXPECT_EQ(r.resultat->at("zone").at("zone"), "6a");
    regler("territoire", "us");
    EXPECT_EQ(banc.appeler("catalogue_potager_us").resultat->at("etat"), "NY");
}

const std::string sans_table_gel =
    "This version of Tarvik has no table of freeze dates by state and hardiness zone: the US planting calendar will "
    "come with the data pack that brings that table. Until then Tarvik shows no planting dates rather than guess them.";

TEST_F(CommandesPotager, ZipNotInTheListAndAVersionWithoutFreezeDates) {
    lieu_principal("99774");  // Alaska: not in the public list
    EXPECT_TRUE(banc.appeler("catalogue_potager_us").resultat->at("zone").is_null());
    EXPECT_EQ(banc.appeler("zone_rusticite", {{"codeZip", "99774"}}).erreur,
              "ZIP code not in the USDA hardiness zone list: choose your zone.");
    EXPECT_EQ(banc.appeler("zone_rusticite", {{"codeZip", "00501"}}).resultat->at("zone"), "7b");
    // This version ships no freeze dates: the answers say so, and show no retrieval date.
    const auto c = banc.appeler("calendrier_potager_us", {{"etat", "wy"}, {"zone", "5b"}, {"mois", 5}});
    ASSERT_TRUE(c.resultat) << c.erreur.value_or("");
    EXPECT_EQ(c.resultat->at("message"), sans_table_gel);
    EXPECT_TRUE(c.resultat->at("gel").is_null() && c.resultat->at("planter").empty());
    const auto catalogue = banc.appeler("catalogue_potager_us");
    ASSERT_TRUE(catalogue.resultat) << catalogue.erreur.value_or("");
    EXPECT_TRUE(catalogue.resultat->at("gels_extraits_le").is_null());
    EXPECT_EQ(catalogue.resultat->value("message", json()), sans_table_gel);
    EXPECT_EQ(banc.appeler("calendrier_potager_us", {{"etat", "Alabama"}, {"zone", "7b"}, {"mois", 0}}).erreur,
              "Choose the state of the household (Settings).");
    EXPECT_EQ(banc.appeler("catalogue_potager_uk").resultat->at("apres_inondation").size(), 4u);
}

}  // namespace
}  // namespace tarvik::app
