// The sharing state's transfer list and the linked-devices state's group:
// loaded from the radio folder at start-up and read again after an unlock,
// a restore or an erase.
#include <gtest/gtest.h>

#include "app/appareils_lies/etat_liaison.h"
#include "app/partage/etat_partage.h"
#include "radio/poste/json_poste.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;

// Writes small files into a temporary radio folder and checks that the sharing and linked-devices
// states follow them after a load or a reload. transferts builds the text for one transfer with
// the station's own writer, so the file format is not repeated here. A reload replaces what is
// held in memory and, on the sharing side, then calls changement if one is set. A missing file
// gives an empty list or no group, not an error.
std::string transferts(std::string_view etat, double debit) {
    radio::Transfert t{.id = "pack-1", .genre = "pack", .etat = std::string(etat)};
    t.debit = debit;
    return radio::ecrire_transferts({t});
}

TEST(EtatPartage, LoadsTheTransfersAndAReloadReplacesThemThenTellsTheCallback) {
    DossierTemporaire d;
    const auto vide = charger_etat_partage(Chemins{d.chemin(), d.chemin()});
    EXPECT_EQ(vide->dossier, d / "radio/partage");
    EXPECT_TRUE(transferts_courants(*vide).empty());

    d.ecrire("radio/partage/transferts.json", transferts("en-cours", 1200));
    const auto etat = charger_etat_partage(Chemins{d.chemin(), d.chemin()});
    auto liste = transferts_courants(*etat);
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0].etat, "en-attente") << "a transfer cut short waits again";
    EXPECT_EQ(liste[0].debit, 0);

    // The callback runs after the lock is released: it can read the list.
    int appels = 0;
    // 99 cannot be a real count here, so a later 0 proves that the callback ran and saw the
    // emptied list.
    std::size_t vus = 99;
    etat->changement = [&] {
        ++appels;
        vus = transferts_courants(*etat).size();
    };
    d.ecrire("radio/partage/transferts.json", "[]");
    recharger_etat_partage(*etat);
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(vus, 0u);

    d.ecrire("radio/partage/transferts.json", transferts("termine", 5));
    recharger_etat_partage(*etat);
    EXPECT_EQ(appels, 2);
    ASSERT_EQ(vus, 1u);
    EXPECT_EQ(transferts_courants(*etat)[0].etat, "termine");

    // Forgetting empties the list in memory and leaves the file alone, which is why the last
    // reload finds one transfer again.
    oublier_etat_partage(*etat);
    EXPECT_EQ(appels, 3);
    EXPECT_TRUE(transferts_courants(*etat).empty());

    etat->changement = nullptr;  // no service yet: the reload still replaces
    recharger_etat_partage(*etat);
    EXPECT_EQ(transferts_courants(*etat).size(), 1u);
}

TEST(EtatLiaison, LoadsTheGroupKeepsItsPathAndAReloadReplacesIt) {
    DossierTemporaire d;
    // No file exists yet, but the path is kept so that later reloads know where to look.
    const auto etat = charger_etat_liaison(d.chemin(), {});
    EXPECT_EQ(etat->chemin, d / "radio/foyer.json");
    EXPECT_FALSE(groupe_courant(*etat));

    const radio::GroupeAppareils groupe{.cle = "k", .actif = true, .nom = "Maison", .appareils = {{.appareil = 7, .nom = "Tablette"}}};
    d.ecrire("radio/foyer.json", radio::ecrire_groupe_appareils(groupe));
    recharger_liaison(*etat);
    auto lu = groupe_courant(*etat);
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->nom, "Maison");
    ASSERT_EQ(lu->appareils.size(), 1u);
    EXPECT_EQ(lu->appareils[0].appareil, 7u);
    EXPECT_EQ(groupe_courant(*charger_etat_liaison(d.chemin(), {}))->cle, "k");

    // The group loaded before is dropped as well, so a file that stops being valid does not leave
    // the old group in use.
    d.ecrire("radio/foyer.json", R"({"actif":true})");  // no key: not a group
    recharger_liaison(*etat);
    EXPECT_FALSE(groupe_courant(*etat));

    // The group has to be back first; otherwise its absence after the erase would show nothing.
    d.ecrire("radio/foyer.json", radio::ecrire_groupe_appareils(groupe));
    recharger_liaison(*etat);
    ASSERT_TRUE(groupe_courant(*etat));
    fs::remove_all(d / "radio");
    recharger_liaison(*etat);
    EXPECT_FALSE(groupe_courant(*etat)) << "erased with the radio folder";
}

}  // namespace
}  // namespace tarvik::app
