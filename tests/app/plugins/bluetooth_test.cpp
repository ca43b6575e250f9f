/*
 * Checks the Bluetooth plugin from two sides: commands posted through a core, and the functions
 * behind them called directly. The direct tests use hand-written doubles of the platform layer,
 * where a central hands out adapters, an adapter hands out peripherals and a peripheral answers
 * the connection steps. The state they turn on is the adapter slot inside AccesBle, filled by the
 * first successful lookup and reused afterwards. The last test sets the device plugins up twice on
 * one core and checks that the states registered first survive.
 */
#include <gtest/gtest.h>

#include "app/coffre/plugin_coffre.h"
#include "app/demarrage/plugins_appareil.h"
#include "app/stockage/stockage.h"
#include "tests/app/plugins/banc_plugins.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

TEST(PluginBluetooth, TheSearchTimeIsReadBeforeAnyAdapterIsAsked) {
    test::BancPlugins banc;
    // Each value fails in its own way to be a whole, non-negative number: by its sign, its
    // fraction, its string type, its boolean type.
    for (const json& duree : {json(-1), json(2.5), json("4000"), json(true)}) {
        const auto r = banc.appeler("plugin:bluetooth|rechercher", {{"dureeMs", duree}});
        EXPECT_TRUE(test::erreur_d_argument(r, "dureeMs", "plugin:bluetooth|rechercher")) << duree.dump();
    }
    // The slot is filled when an adapter is found, so an empty slot shows that the refusals came
    // first.
    EXPECT_FALSE(banc.noyau.etats().chercher<Bluetooth>()->acces.emplacement->adaptateur);
    // Names are matched whole and with their case: "rechercherx" begins with a real command name,
    // so a prefix match would let it through.
    for (const std::string nom : {"Etat", "etats", "rechercherx"})
        EXPECT_EQ(banc.appeler("plugin:bluetooth|" + nom).erreur, "Command plugin:bluetooth|" + nom + " not allowed by ACL");
}

TEST(PluginBluetooth, SearchTimeDefaultsAndBounds) {
    using std::chrono::milliseconds;
    EXPECT_EQ(duree_recherche(std::nullopt), milliseconds(4000));
    // The time is held between 1000 and 30000 ms: 500 rises to 1000, 60000 falls to 30000. ~0ull
    // is the largest 64-bit value; read as signed it would be -1 and end at the lower bound
    // instead of the upper one.
    for (const auto& [donnee, attendue] : {std::pair{0ull, 1000}, {500ull, 1000}, {4000ull, 4000}, {60000ull, 30000},
                                           {~0ull, 30000}})
        EXPECT_EQ(duree_recherche(donnee), milliseconds(attendue)) << donnee;
}

TEST(PluginBluetooth, ModuleIdentifiersFromAddresses) {
    // The address loses its colons, goes to lower case and becomes the last group of a UUID whose
    // other groups are zero.
    EXPECT_EQ(identifiant_depuis_adresse("AA:bb:0C:D1:E2:F3"), "00000000-0000-0000-0000-aabb0cd1e2f3");
    // Among the refused forms are five bytes instead of six, a digit that is not hexadecimal,
    // hyphens as separators and a trailing colon.
    for (const char* mauvaise : {"", "AA:BB:CC:DD:EE", "AA:BB:CC:DD:EE:FG", "AA-BB-CC-DD-EE-FF", "AA:BB:CC:DD:EE:FF:"})
        EXPECT_EQ(identifiant_depuis_adresse(mauvaise), std::nullopt) << mauvaise;
}

TEST(PluginBluetooth, ModulesSortStrongestFirstAndWithoutSignalLast) {
    // b and d tie at -70, and a and e both lack a signal. The expected order "cbdae" keeps each
    // pair as it came in, so the sort has to be stable.
    std::vector<ModuleTrouve> m{{"a", "A", std::nullopt}, {"b", "B", -70}, {"c", "C", -40},
                                {"d", "D", -70},          {"e", "E", std::nullopt}};
    const nlohmann::ordered_json v = valeur_modules(m);
    std::string ordre;
    for (const auto& e : v) ordre += e["id"].get<std::string>();
    EXPECT_EQ(ordre, "cbdae");
    // Comparing the text also fixes the order of the keys, which ordered_json keeps as inserted; a
    // plain json object would put "appaire" first.
    EXPECT_EQ(v[0].dump(), R"({"id":"c","nom":"C","rssi":-40,"appaire":null})");
    EXPECT_TRUE(v[3]["rssi"].is_null());
}

// An adapter that is switched on and sees no module; the slot test only compares which object
// comes back.
struct Adaptateur final : AdaptateurBle {
    EtatAdaptateurBle etat() override { return EtatAdaptateurBle::allume; }
    void demarrer_recherche(const std::string&) override {}
    void arreter_recherche() override {}
    std::vector<std::shared_ptr<PeripheriqueBle>> peripheriques() override { return {}; }
};
// Counts how often the adapters are asked for, and lets a test change the list between two calls.
struct Central final : CentralBle {
    std::vector<std::shared_ptr<AdaptateurBle>> liste;
    int questions = 0;
    std::vector<std::shared_ptr<AdaptateurBle>> adaptateurs() override {
        ++questions;
        return liste;
    }
};

TEST(PluginBluetooth, TheFirstAdapterFoundStaysInTheSharedSlot) {
    auto central = std::make_shared<Central>();
    AccesBle acces{.central = central};
    // A failed lookup throws and leaves the slot empty, so a later call can still succeed once an
    // adapter exists.
    EXPECT_THROW(adaptateur_en_cache(acces), Erreur);
    EXPECT_FALSE(acces.emplacement->adaptateur);
    auto premier = std::make_shared<Adaptateur>();
    central->liste = {premier, std::make_shared<Adaptateur>()};
    EXPECT_EQ(adaptateur_en_cache(acces), premier);
    // With the list emptied, a new lookup would throw; the answer can only come from the slot.
    central->liste.clear();
    EXPECT_EQ(adaptateur_en_cache(acces), premier) << "kept for the rest of the run";
    // One question for the lookup that failed and one for the lookup that filled the slot; the
    // third call asked nothing.
    EXPECT_EQ(central->questions, 2);
}

// A stack that never answers must not hold the station: every question
// whether a module is connected carries a time limit.
struct Flux final : FluxNotificationsBle {};
// Accepts each step at once and notes the time limit handed to every est_connecte call.
struct Peripherique final : PeripheriqueBle {
    std::vector<milliseconds> delais_connecte;
    std::string identifiant() const override { return "00000000-0000-0000-0000-0000000000aa"; }
    std::optional<ProprietesBle> proprietes() override { return ProprietesBle{}; }
    bool est_connecte(milliseconds delai) override {
        delais_connecte.push_back(delai);
        return true;
    }
    void connecter(milliseconds) override {}
    void deconnecter(milliseconds) override {}
    std::vector<CaracteristiqueBle> decouvrir_services(milliseconds) override {
        return {{uuid_vers_radio, uuid_service_meshtastic, "v"}, {uuid_depuis_radio, uuid_service_meshtastic, "d"},
                {uuid_numero_depuis, uuid_service_meshtastic, "n"}};
    }
    void ecrire(const CaracteristiqueBle&, std::span<const std::uint8_t>, milliseconds) override {}
    std::vector<std::uint8_t> lire(const CaracteristiqueBle&, milliseconds) override { return {}; }
    void abonner(const CaracteristiqueBle&, milliseconds) override {}
    std::unique_ptr<FluxNotificationsBle> notifications(std::function<void(const std::string&)>, std::function<void()>,
                                                        milliseconds) override {
        return std::make_unique<Flux>();
    }
};
// Already lists the module among its peripherals, so starting a scan counts as a test failure.
struct AdaptateurConnu final : AdaptateurBle {
    std::shared_ptr<Peripherique> p = std::make_shared<Peripherique>();
    EtatAdaptateurBle etat() override { return EtatAdaptateurBle::indetermine; }
    void demarrer_recherche(const std::string&) override { ADD_FAILURE() << "a known module needs no scan"; }
    void arreter_recherche() override {}
    std::vector<std::shared_ptr<PeripheriqueBle>> peripheriques() override { return {p}; }
};

TEST(PluginBluetooth, TheConnectionQuestionsHaveATimeLimit) {
    auto central = std::make_shared<Central>();
    auto adaptateur = std::make_shared<AdaptateurConnu>();
    central->liste = {adaptateur};
    auto maintenant = std::chrono::steady_clock::now();
    auto temps = std::make_shared<TempsBle>();
    // The lambda holds the local clock by reference: moving that variable moves the time the link
    // sees, without sleeping.
    temps->maintenant = [&] { return maintenant; };
    AccesBle acces{.central = central, .temps = temps};
    auto lien = connecter_module_ble(acces, adaptateur->p->identifiant());  // an undetermined adapter is tried
    maintenant += milliseconds(2000);
    EXPECT_TRUE(lien->donnees_signalees());
    // Exactly two questions were asked over the connection and the later check, each with a limit
    // of 10 s.
    EXPECT_EQ(adaptateur->p->delais_connecte, (std::vector{milliseconds(10'000), milliseconds(10'000)}));
}

TEST(PluginsAppareil, ASecondSetUpLeavesTheFirstStatesInPlace) {
    Noyau noyau(nullptr, "cle");
    const Bureau bureau{nullptr, std::make_shared<OuvertureEnregistreuse>(), nullptr};
    preparer_plugins_appareil(noyau, bureau);
    const auto bluetooth = noyau.etats().chercher<Bluetooth>();
    const auto emplacement = bluetooth->acces.emplacement;
    const auto connecteur = noyau.etats().chercher<radio::poste::ConnecteurBle>();
    const auto stockage = noyau.etats().chercher<Stockage>();
    const auto coffre = noyau.etats().chercher<EtatPluginCoffre>();
    const auto systeme = noyau.etats().chercher<Systeme>();
    ASSERT_TRUE(bluetooth && connecteur && stockage && coffre && systeme);
    EXPECT_FALSE(emplacement->adaptateur) << "empty until a Bluetooth operation opens one";

    preparer_plugins_appareil(noyau, bureau);
    // These compare pointers, so they demand the same object and not merely an equal one.
    EXPECT_EQ(noyau.etats().chercher<Bluetooth>(), bluetooth);
    // Checked apart from the state: the same Bluetooth object could still have been handed a new
    // slot, which would cut it off from those holding the old one.
    EXPECT_EQ(noyau.etats().chercher<Bluetooth>()->acces.emplacement, emplacement) << "the slot its holders share stays";
    EXPECT_EQ(noyau.etats().chercher<radio::poste::ConnecteurBle>(), connecteur);
    EXPECT_EQ(noyau.etats().chercher<Stockage>(), stockage);
    EXPECT_EQ(noyau.etats().chercher<EtatPluginCoffre>(), coffre);
    EXPECT_EQ(noyau.etats().chercher<Systeme>(), systeme);
}

}  // namespace
}  // namespace tarvik::app
