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

// The loop of station Alpha (0xA, 127.0.0.2) over its real link, and a
// bare link for Bravo (0xB, 127.0.0.3) that takes its turns between the
// loop's while `bravo_tourne`; each wait moves the clock by at most 250 ms.
struct BancWifiLocal {
    test::DossierTemporaire dossier;
    static constexpr std::int64_t debut = 1'700'000'000'000;
    test::HorlogeFixe horloge{debut};
    std::mutex verrou;
    StatutPoste statut;
    std::atomic<bool> economie{false};
    std::pair<poste::EmetteurPoste, poste::RecepteurPoste> canal = poste::canal_ordres<poste::OrdrePoste>();
    std::uint16_t port = port_libre();
    std::unique_ptr<Poste> b = poste("127.0.0.3", port, {"127.0.0.2"}, 0xB, "Bravo");
    bool actif = true;  // Alpha's switch
    Octets cle = cle_test();
    bool bravo_tourne = true;
    int tours_max = 40;
    // After Bravo's turn; answers the order for the next turn, and how far
    // the clock moves instead of the loop's own wait.
    std::function<std::optional<poste::OrdrePoste>(int tour, std::uint64_t t)> apres_tour;
    std::function<std::uint64_t(int tour, std::uint64_t attente)> avance;
    int tours = 0;
    poste::ContextePoste contexte;

    BancWifiLocal()
        : contexte{.dossier_radio = dossier / "radio",
                   .indicatif = "Alpha",
                   .verrou = verrou,
                   .statut = statut,
                   .economie = economie,
                   .horloge = horloge} {
        statut.noeud_identite = 0xA;
        contexte.canal_prive = [] { return poste::ReglageModule{meshtastic::ReglagesCanal{"Foyer", cle_test()}}; };
        contexte.preparer_liaison = [this](bool module, std::uint64_t graine) -> std::unique_ptr<poste::LiaisonWifiPoste> {
            LienWifi lien;
            lien.avec_module = module;
            lien.source_cle = [this] { return std::optional<Octets>(cle); };
            lien.interrupteur = [this] { return actif; };
            lien.reseau.liaison = *AdresseSocket::lire("127.0.0.2");
            lien.reseau.port_wifi = port;
            lien.reseau.destinations = {adresse("127.0.0.3", port)};
            return std::make_unique<LiaisonWifiLocale>(std::move(lien), graine);
        };
        contexte.attendre_ordre = [this](poste::RecepteurPoste&, std::uint64_t ms) -> std::optional<poste::OrdrePoste> {
            ++tours;
            const auto t = static_cast<std::uint64_t>(horloge.maintenant_ms());
            if (bravo_tourne) tourner({b.get()}, t, 1);
            std::optional<poste::OrdrePoste> ordre = apres_tour ? apres_tour(tours, t) : std::nullopt;
            const std::uint64_t pas = avance ? avance(tours, ms) : std::min<std::uint64_t>(ms, 250);
            horloge.avancer_ms(static_cast<std::int64_t>(pas));
            if (tours >= tours_max) return poste::Arreter{};
            return ordre;
        };
    }
    void tourner_alpha() { poste::faire_tourner_poste_wifi(contexte, canal.second); }
    bool bravo_vu() {
        std::lock_guard garde(verrou);
        return !statut.wifi.terminaux.empty();
    }
};

TEST(PosteWifiLocal, TheLoopListsTheOtherStationAndRecordsWhatItSends) {
    BancWifiLocal banc;
    bool envoye = false;
    banc.apres_tour = [&](int, std::uint64_t t) -> std::optional<poste::OrdrePoste> {
        if (!envoye && !terminaux_presents(banc.b->lien, t).empty()) {
            envoyer_par_wifi(banc.b->lien, banc.b->statut, false, 0, 0xFFFFFFFF, Texte{"bonjour Alpha"}, t);
            envoye = true;
        }
        return std::nullopt;
    };
    banc.tourner_alpha();

    std::lock_guard garde(banc.verrou);
    const StatutPoste& statut = banc.statut;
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

// Bravo stops answering right after a direct text reached it, and Alpha's
// link closes before the acknowledgement can come: without a module nothing
// else will carry the text, so it must not stay "emis".
TEST(PosteWifiLocal, ATextWaitingForItsAcknowledgementWhenTheLinkClosesIsNotDelivered) {
    struct Cas {
        const char* nom;
        bool nouvelle_cle;  // else the switch goes off
        const char* erreur;
    };
    for (const Cas& cas : {Cas{"switch off", false, "Wi-Fi local hors service, et pas de module radio"},
                           Cas{"new channel key", true, "le terminal ne répond plus sur le Wi-Fi"}}) {
        SCOPED_TRACE(cas.nom);
        BancWifiLocal banc;
        banc.tours_max = 200;
        int tour_envoi = 0;
        banc.apres_tour = [&](int tour, std::uint64_t) -> std::optional<poste::OrdrePoste> {
            if (tour_envoi == 0 && banc.bravo_vu()) {
                tour_envoi = tour;
                std::lock_guard garde(banc.verrou);
                banc.statut.messages.push_back(
                    {.id = 1, .vers = 0xB, .genre = "texte", .texte = "à Bravo", .etat = "en-attente", .numero = 1});
                return poste::EnvoyerSuivi{1, 0xB, TexteDirect{1, "à Bravo"}};
            }
            if (tour_envoi != 0 && tour == tour_envoi + 1) {
                banc.bravo_tourne = false;
                if (cas.nouvelle_cle) banc.cle = cle_test(24);
                else banc.actif = false;
            }
            if (tour_envoi != 0 && tour == tour_envoi + 4) banc.tours_max = tour + 1;
            return std::nullopt;
        };
        // The next key look is due as the link would close: every 3 s, and
        // before the 700 ms retries could give the text up on their own.
        banc.avance = [&](int tour, std::uint64_t attente) -> std::uint64_t {
            if (tour_envoi != 0 && tour == tour_envoi + 1) return 3'000;
            return std::min<std::uint64_t>(attente, 250);
        };
        banc.tourner_alpha();

        ASSERT_NE(tour_envoi, 0) << "Bravo never seen";
        std::lock_guard garde(banc.verrou);
        ASSERT_EQ(banc.statut.messages.size(), 1u);
        EXPECT_EQ(banc.statut.messages[0].etat, "non-remis");
        EXPECT_EQ(banc.statut.messages[0].erreur.value_or(""), cas.erreur);
        EXPECT_EQ(banc.statut.en_attente, 0u) << "nothing queued for a radio that is not there";
        EXPECT_EQ(banc.statut.wifi.en_service, cas.nouvelle_cle);
    }
}

}  // namespace
}  // namespace tarvik::radio::wifi
