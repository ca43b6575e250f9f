// A Wi-Fi-only station loop running the real group link behind its seam,
// beside a bare link driven by the test on the same clock.
#include "radio/poste/instances_poste.h"
#include "radio/wifi/liaison_locale.h"
#include "tests/kit/kit.h"
#include "tests/radio/wifi/essai_wifi.h"

#include <gtest/gtest.h>

namespace tarvik::radio::wifi {
namespace {

using namespace essai;

TEST(PosteWifiLocal, TheLoopListsTheOtherStationAndRecordsWhatItSends) {
    test::DossierTemporaire dossier;
    constexpr std::int64_t debut = 1'700'000'000'000;
    test::HorlogeFixe horloge{debut};
    std::mutex verrou;
    StatutPoste statut;
    std::atomic<bool> economie{false};
    auto canal = poste::canal_ordres<poste::OrdrePoste>();
    const std::uint16_t port = port_libre();
    auto b = poste("127.0.0.3", port, {"127.0.0.2"}, 0xB, "Bravo");

    poste::ContextePoste contexte{.dossier_radio = dossier / "radio",
                                  .indicatif = "Alpha",
                                  .verrou = verrou,
                                  .statut = statut,
                                  .economie = economie,
                                  .horloge = horloge};
    contexte.canal_prive = [] { return poste::ReglageModule{meshtastic::ReglagesCanal{"Foyer", cle_test()}}; };
    contexte.preparer_liaison = [port](bool module, std::uint64_t graine) -> std::unique_ptr<poste::LiaisonWifiPoste> {
        LienWifi lien;
        lien.avec_module = module;
        lien.source_cle = [] { return std::optional<Octets>(cle_test()); };
        lien.interrupteur = [] { return true; };
        lien.reseau.liaison = *AdresseSocket::lire("127.0.0.2");
        lien.reseau.port_wifi = port;
        lien.reseau.destinations = {adresse("127.0.0.3", port)};
        return std::make_unique<LiaisonWifiLocale>(std::move(lien), graine);
    };
    int tours = 0;
    bool envoye = false;
    contexte.attendre_ordre = [&](poste::RecepteurPoste&, std::uint64_t ms) -> std::optional<poste::OrdrePoste> {
        ++tours;
        // The other station takes its turns between the loop's.
        const auto t = static_cast<std::uint64_t>(horloge.maintenant_ms());
        tourner({b.get()}, t, 1);
        if (!envoye && !terminaux_presents(b->lien, t).empty()) {
            envoyer_par_wifi(b->lien, b->statut, false, 0, 0xFFFFFFFF, Texte{"bonjour Alpha"}, t);
            envoye = true;
        }
        horloge.avancer_ms(static_cast<std::int64_t>(std::min<std::uint64_t>(ms, 250)));
        if (tours >= 40) return poste::Arreter{};
        return std::nullopt;
    };
    poste::faire_tourner_poste_wifi(contexte, canal.second);

    std::lock_guard garde(verrou);
    EXPECT_TRUE(envoye);
    EXPECT_TRUE(statut.wifi.actif);
    EXPECT_TRUE(statut.wifi.en_service);
    ASSERT_EQ(statut.wifi.terminaux.size(), 1u);
    EXPECT_EQ(statut.wifi.terminaux[0].indicatif, "Bravo");
    EXPECT_EQ(statut.wifi.terminaux[0].noeud, 0xBu);
    EXPECT_EQ(statut.wifi.terminaux[0].adresse, "127.0.0.3");
    const auto it = std::find_if(statut.messages.begin(), statut.messages.end(),
                                 [](const MessageRadio& m) { return m.texte == "bonjour Alpha"; });
    ASSERT_NE(it, statut.messages.end());
    EXPECT_EQ(it->de, 0xBu);
    EXPECT_EQ(it->etat, "recu");
}

}  // namespace
}  // namespace tarvik::radio::wifi
