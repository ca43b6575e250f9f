// The private channel state: loaded from radio/groupe.json at start-up and
// read again from its kept path after an unlock, a restore or an erase.
#include "app/poste_radio/canal_prive.h"

#include <gtest/gtest.h>

#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;

const radio::meshtastic::CanalPrive foyer{"Foyer", radio::Octets(32, 0x3C), 1, false};

std::string groupe(std::string_view lien) { return R"({"lien":")" + std::string(lien) + R"("})"; }

TEST(EtatCanalPrive, LoadsTheLinkOfTheRadioFolderAndKeepsItsPath) {
    DossierTemporaire d;
    const auto vide = charger_etat_canal_prive(d.chemin());
    EXPECT_EQ(vide->chemin, d / "radio/groupe.json");
    EXPECT_FALSE(canal_courant(*vide)) << "no file, no channel";

    d.ecrire("radio/groupe.json", groupe(ecrire_lien_canal(foyer)));
    EXPECT_EQ(canal_courant(*charger_etat_canal_prive(d.chemin())), foyer);

    d.ecrire("radio/groupe.json", groupe("https://meshtastic.org/e/#CgA"));  // a set without a usable channel
    EXPECT_FALSE(canal_courant(*charger_etat_canal_prive(d.chemin())));
}

TEST(EtatCanalPrive, AReloadReplacesTheChannelFromTheKeptPath) {
    DossierTemporaire d;
    const auto etat = charger_etat_canal_prive(d.chemin());
    // Restored or unlocked: the file now holds a channel.
    d.ecrire("radio/groupe.json", groupe(ecrire_lien_canal(foyer)));
    recharger_canal_prive(*etat);
    EXPECT_EQ(canal_courant(*etat), foyer);

    // A link that no longer parses drops the channel held.
    d.ecrire("radio/groupe.json", groupe("pas un lien"));
    recharger_canal_prive(*etat);
    EXPECT_FALSE(canal_courant(*etat));

    // After an erase the file is gone: no channel any more.
    d.ecrire("radio/groupe.json", groupe(ecrire_lien_canal(foyer)));
    recharger_canal_prive(*etat);
    ASSERT_TRUE(canal_courant(*etat));
    fs::remove_all(d / "radio");
    recharger_canal_prive(*etat);
    EXPECT_FALSE(canal_courant(*etat));
}

}  // namespace
}  // namespace tarvik::app
