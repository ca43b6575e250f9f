// Runs against a real Secret Service (gnome-keyring-daemon in a private
// D-Bus session, started by the test's command line), never the user's own.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/coffre/coffre.h"
#include "app/plateforme/trousseau.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

std::string commande(const std::string& ligne) {
    std::string sortie;
    FILE* f = ::popen(ligne.c_str(), "r");
    if (!f) return sortie;
    char tampon[512];
    std::size_t n = 0;
    while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) sortie.append(tampon, n);
    ::pclose(f);
    return sortie;
}

TEST(TrousseauSysteme, StoresReadsReplacesAndDeletesBinarySecrets) {
    auto t = trousseau_du_systeme();
    const std::vector<std::uint8_t> secret{0, 1, 2, 0xFF, 0, 7};
    t->enregistrer("Tarvik", "coffre-essai", secret);
    auto lu = t->lire("Tarvik", "coffre-essai");
    ASSERT_TRUE(lu);
    EXPECT_TRUE(egal_temps_constant(lu->octets(), secret));
    t->enregistrer("Tarvik", "coffre-essai", std::vector<std::uint8_t>{9});
    EXPECT_EQ(t->lire("Tarvik", "coffre-essai")->size(), 1u) << "stored again, replaced";
    t->supprimer("Tarvik", "coffre-essai");
    EXPECT_FALSE(t->lire("Tarvik", "coffre-essai"));
    EXPECT_NO_THROW(t->supprimer("Tarvik", "coffre-essai")) << "an absent item is no error";
}

TEST(TrousseauSysteme, TheMasterKeySurvivesARestart) {
    test::DossierTemporaire donnees;
    std::optional<Cle32> premiere;
    std::string identifiant;
    {
        Coffre coffre(donnees.chemin(), donnees / "foyer/foyer.sqlite", trousseau_du_systeme());
        ouvrir_coffre_au_demarrage(coffre, false);
        premiere = coffre.copie_cle();
        ASSERT_TRUE(premiere) << coffre.erreur.value_or("");
        identifiant = lire_coffre(donnees.chemin())->identifiant;
    }
    // Another program of the session sees the item our code stored.
    const std::string vu = commande("secret-tool lookup service Tarvik compte coffre-" + identifiant + " | od -An -tx1");
    EXPECT_FALSE(vu.empty());

    Coffre apres(donnees.chemin(), donnees / "foyer/foyer.sqlite", trousseau_du_systeme());
    ouvrir_coffre_au_demarrage(apres, false);
    ASSERT_TRUE(apres.copie_cle()) << apres.erreur.value_or("");
    EXPECT_TRUE(*apres.copie_cle() == *premiere);
    supprimer_cle_trousseau(*apres.trousseau, identifiant);
}

}  // namespace
}  // namespace tarvik::app
