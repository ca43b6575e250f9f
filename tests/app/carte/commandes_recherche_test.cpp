// The address, place and description commands through the real registry:
// the household's territory and zone choose the packs and the order.
#include <gtest/gtest.h>

#include "app/chemins/chemins.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/bases_carte.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

// Runs the address, place and description commands on an in-place household base and a temporary
// folder that serves as both root and data folder. A test writes the territory or the zone
// straight into the household's settings, creates the map bases it needs, then asks; the answer
// depends on both. The searches report a missing pack as an error, while the description answers
// with nulls.
struct Banc : test::BancCommandes {
    Banc() {
        etats.enregistrer(foyer_);
        etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier.chemin(), dossier.chemin()}));
    }
    void regler(const char* cle, std::optional<std::string_view> valeur) {
        foyer::ecrire_reglage(foyer_->connexion, cle, valeur);
    }
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
};

TEST(CommandesRechercheCarte, TheDepartementSettingFiltersTheAddresses) {
    Banc banc;
    tarvik::test::creer_base_carte("adresses", banc.dossier / "carte/adresses.sqlite");
    banc.regler("departement", "2B");
    // The abbreviation "av" has to find "Avenue", and with 2B set the Bastia address comes first
    // of the three.
    const auto r = banc.appeler("rechercher_adresses", {{"texte", "12 av de la paix"}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    ASSERT_EQ(r.resultat->size(), 3u);
    EXPECT_EQ((*r.resultat)[0]["code_postal"], "20200");
    EXPECT_EQ((*r.resultat)[0]["ligne"], "12 Avenue de la Paix");
    EXPECT_TRUE(r.texte.starts_with(R"([{"ligne":"12 Avenue de la Paix","code_postal":"20200","commune":"Bastia",)"));
    // The text reads like full-text query syntax, with a quote left open. It must give an empty
    // list and not an error from the database.
    EXPECT_EQ(banc.appeler("rechercher_adresses", {{"texte", "\" NEAR( * -"}}).texte, "[]");
}

TEST(CommandesRechercheCarte, EachSearchSaysWhichPackIsMissing) {
    Banc banc;
    tarvik::test::creer_base_carte("lieux", banc.dossier / "carte/lieux.sqlite");
    // The place base just created does not serve this territory, so the place search must still
    // say that its index is absent.
    banc.regler("territoire", "uk");
    const auto adresses = banc.appeler("rechercher_adresses", {{"texte", "AB10"}});
    ASSERT_TRUE(adresses.erreur);
    EXPECT_NE(adresses.erreur->find("Base des adresses absente"), std::string::npos) << *adresses.erreur;
    const auto lieux = banc.appeler("rechercher_lieux", {{"texte", "malo"}});
    ASSERT_TRUE(lieux.erreur);
    EXPECT_NE(lieux.erreur->find("Index des lieux absent"), std::string::npos) << *lieux.erreur;
    // No word: no file is looked for.
    EXPECT_EQ(banc.appeler("rechercher_lieux", {{"texte", " - "}}).texte, "[]");
    banc.regler("territoire", "fr");
    // The same base answers once the territory is fr, and a word inside a hyphenated name is
    // enough to find it.
    EXPECT_EQ(banc.appeler("rechercher_lieux", {{"texte", "Guersac"}}).texte,
              R"([{"nom":"Saint-Malo-de-Guersac","genre":"village","lon":-2.1761,"lat":47.3539}])");
}

TEST(CommandesRechercheCarte, DescribingNeverFailsForWantOfPacks) {
    Banc banc;
    // No map base is created at all, so each part of the description has to come back as null
    // under its own key.
    banc.regler("territoire", "uk");
    const auto r = banc.appeler("decrire_position", {{"lat", 51.5}, {"lon", -0.12}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    EXPECT_EQ(r.texte, R"({"adresse":null,"lieu":null,"code_postal_uk":null,"conseil_uk":null})");
    // Only the want of packs is forgiven: a latitude given as text is still an error.
    EXPECT_TRUE(banc.appeler("decrire_position", {{"lat", "51.5"}, {"lon", -0.12}}).erreur);
}

}  // namespace
}  // namespace tarvik::app
