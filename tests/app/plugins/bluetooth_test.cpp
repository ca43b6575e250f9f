#include <gtest/gtest.h>

#include "app/coffre/plugin_coffre.h"
#include "app/demarrage/plugins_appareil.h"
#include "app/stockage/stockage.h"
#include "tests/app/plugins/banc_plugins.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

TEST(PluginBluetooth, TheSearchTimeIsReadThenBothRoutesFindNoAdapter) {
    test::BancPlugins banc;
    for (const json& duree : {json(-1), json(2.5), json("4000"), json(true)}) {
        const auto r = banc.appeler("plugin:bluetooth|rechercher", {{"dureeMs", duree}});
        EXPECT_TRUE(test::erreur_d_argument(r, "dureeMs", "plugin:bluetooth|rechercher")) << duree.dump();
    }
    for (const json& arguments : {json::object(), json{{"dureeMs", nullptr}}, json{{"dureeMs", 60000}}})
        EXPECT_EQ(banc.appeler("plugin:bluetooth|rechercher", arguments).erreur, refus_sans_adaptateur);
    EXPECT_EQ(banc.appeler("plugin:bluetooth|etat", {{"quoi", 1}}).erreur, refus_sans_adaptateur);
    EXPECT_FALSE(banc.noyau.etats().chercher<Bluetooth>()->emplacement->adaptateur);
    for (const std::string nom : {"Etat", "etats", "rechercherx"})
        EXPECT_EQ(banc.appeler("plugin:bluetooth|" + nom).erreur, "Command plugin:bluetooth|" + nom + " not allowed by ACL");
}

TEST(PluginBluetooth, SearchTimeDefaultsAndBounds) {
    using std::chrono::milliseconds;
    EXPECT_EQ(duree_recherche(std::nullopt), milliseconds(4000));
    for (const auto& [donnee, attendue] : {std::pair{0ull, 1000}, {500ull, 1000}, {4000ull, 4000}, {60000ull, 30000},
                                           {~0ull, 30000}})
        EXPECT_EQ(duree_recherche(donnee), milliseconds(attendue)) << donnee;
}

struct Adaptateur final : AdaptateurBle {};
struct Central final : CentralBle {
    std::vector<std::shared_ptr<AdaptateurBle>> liste;
    int questions = 0;
    std::vector<std::shared_ptr<AdaptateurBle>> adaptateurs() override {
        ++questions;
        return liste;
    }
};

TEST(PluginBluetooth, TheFirstAdapterFoundStaysInTheSharedSlot) {
    auto emplacement = std::make_shared<EmplacementAdaptateur>();
    Central central;
    EXPECT_THROW(adaptateur_ble(emplacement, central), Erreur);
    EXPECT_FALSE(emplacement->adaptateur);
    auto premier = std::make_shared<Adaptateur>();
    central.liste = {premier, std::make_shared<Adaptateur>()};
    EXPECT_EQ(adaptateur_ble(emplacement, central), premier);
    central.liste.clear();
    EXPECT_EQ(adaptateur_ble(emplacement, central), premier) << "kept for the rest of the run";
    EXPECT_EQ(central.questions, 2);
}

TEST(PluginsAppareil, ASecondSetUpLeavesTheFirstStatesInPlace) {
    Noyau noyau(nullptr, "cle");
    const Bureau bureau{nullptr, std::make_shared<OuvertureEnregistreuse>(), nullptr};
    preparer_plugins_appareil(noyau, bureau);
    const auto bluetooth = noyau.etats().chercher<Bluetooth>();
    const auto emplacement = bluetooth->emplacement;
    const auto stockage = noyau.etats().chercher<Stockage>();
    const auto coffre = noyau.etats().chercher<EtatPluginCoffre>();
    const auto systeme = noyau.etats().chercher<Systeme>();
    ASSERT_TRUE(bluetooth && stockage && coffre && systeme);
    EXPECT_FALSE(emplacement->adaptateur) << "empty until a Bluetooth operation opens one";

    preparer_plugins_appareil(noyau, bureau);
    EXPECT_EQ(noyau.etats().chercher<Bluetooth>(), bluetooth);
    EXPECT_EQ(noyau.etats().chercher<Bluetooth>()->emplacement, emplacement) << "the slot its holders share stays";
    EXPECT_EQ(noyau.etats().chercher<Stockage>(), stockage);
    EXPECT_EQ(noyau.etats().chercher<EtatPluginCoffre>(), coffre);
    EXPECT_EQ(noyau.etats().chercher<Systeme>(), systeme);
}

}  // namespace
}  // namespace tarvik::app
