// The station without a module, over the Wi-Fi link that never opens: a
// scripted clock moves by each wait, orders go in after a given turn.
#include "radio/poste/instances_poste.h"

#include "radio/poste/fichiers_poste.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace tarvik::radio::poste {
namespace {

namespace mt = meshtastic;

constexpr std::int64_t debut_wifi_ms = 1'700'000'000'000;
constexpr const char* pas_de_canal = "Ce moyen de transmission n'a pas de canal à régler.";

// contexte is declared last because its initialiser binds the members above it. The callbacks
// capture this, so a bench has to stay where it was built; the mutex and the atomic already rule
// out copying or moving it.
struct BancWifi {
    test::DossierTemporaire dossier;
    test::HorlogeFixe horloge{debut_wifi_ms};
    std::mutex verrou;
    StatutPoste statut;
    std::atomic<bool> economie{false};
    std::pair<EmetteurPoste, RecepteurPoste> canal = canal_ordres<OrdrePoste>();
    std::optional<ReglageModule> prive = ReglageModule{mt::ReglagesCanal{"Foyer", Octets(16, 3)}};
    std::function<void(int)> apres_tour;
    int tours_max = 3;
    int tours = 0;
    bool demarre = false;
    ContextePoste contexte;

    BancWifi()
        : contexte{.dossier_radio = dossier / "radio",
                   .indicatif = "  Alpha ",
                   .verrou = verrou,
                   .statut = statut,
                   .economie = economie,
                   .horloge = horloge} {
        contexte.canal_prive = [this] { return prive; };
        contexte.signaler_demarrage = [this] { demarre = true; };
        // Each call marks the end of one turn. The hook runs before the clock moves, so it sees
        // the status at that turn's own time, and the same wait can already pick up an order it
        // sends. At the last turn Arreter comes back instead, and nothing more is taken from the
        // channel here.
        contexte.attendre_ordre = [this](RecepteurPoste& r, std::uint64_t ms) -> std::optional<OrdrePoste> {
            ++tours;
            if (apres_tour) apres_tour(tours);
            horloge.avancer_ms(static_cast<std::int64_t>(ms));
            if (tours >= tours_max) return Arreter{};
            return r.essayer();
        };
    }
    void tourner() { faire_tourner_poste_wifi(contexte, canal.second); }
};

TEST(PosteWifi, SansCleDuCanalPriveRienNeDemarre) {
    const std::vector<std::optional<ReglageModule>> sans_cle{
        std::nullopt,
        ReglageModule{},                                       // no channel
        ReglageModule{mt::ReglagesCanal{"Foyer", Octets{}}},  // a channel without key
    };
    for (const auto& prive : sans_cle) {
        BancWifi b;
        b.prive = prive;
        try {
            b.tourner();
            ADD_FAILURE() << "started without a key";
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(),
                         "Le Wi-Fi local chiffre avec la clé du canal privé : créez ou rejoignez d'abord le canal du "
                         "groupe.");
        }
        EXPECT_FALSE(b.demarre);
        EXPECT_FALSE(b.statut.connecte);
    }
    BancWifi b;
    b.contexte.canal_prive = nullptr;  // no key source at all
    // An empty std::function throws std::bad_function_call when called, which is not an Erreur, so
    // this passes only if the callback is tested before use.
    EXPECT_THROW(b.tourner(), Erreur);
    EXPECT_FALSE(b.demarre);
}

TEST(PosteWifi, LIndicatifPartDansLeSilenceEtCouteDuTempsDAntenne) {
    BancWifi b;
    b.contexte.us = true;  // no module: 10 % whatever the territory
    // These start values fail the checks below if the hook does not run: 99 is not 0, and 0 is not
    // above 350.
    std::uint32_t en_attente_tour1 = 99;
    std::uint64_t disponible_tour1 = 0;
    b.apres_tour = [&](int tour) {
        if (tour != 1) return;
        en_attente_tour1 = b.statut.en_attente;
        disponible_tour1 = b.statut.temps_disponible_s;
    };
    b.tourner();
    EXPECT_TRUE(b.demarre);
    EXPECT_EQ(en_attente_tour1, 0u);
    // 10 % of an hour is 360 s. Less than that must be left, since the call sign has gone out, yet
    // more than 350 s, since it costs under 10 s. A 20 % budget would start at 720 s and fail the
    // upper bound.
    EXPECT_LT(disponible_tour1, 360u);
    EXPECT_GT(disponible_tour1, 350u);
    // The node is the station identity's, kept in the radio folder.
    EXPECT_EQ(b.statut.noeud, lire_identite_poste(b.dossier / "radio"));
}

TEST(PosteWifi, SosReglageEtChampsDuModule) {
    BancWifi b;
    // A number already in the status takes precedence over the identity kept in the radio folder:
    // the node must still be 0x77 at the end.
    b.statut.noeud_identite = 0x77;
    b.statut.mode_licencie = ModeLicencie::inconnu;
    // The 5 and the unknown mode are markers: without a module, the loop must leave both as they
    // are.
    b.statut.derniere_configuration_ms = 5;
    auto promesse = std::make_shared<std::promise<void>>();
    auto reponse = promesse->get_future();
    auto promesse_lora = std::make_shared<std::promise<void>>();
    auto reponse_lora = promesse_lora->get_future();
    std::uint32_t en_attente_tour2 = 99;
    b.apres_tour = [&](int tour) {
        if (tour == 1) {
            {
                // std::mutex is not recursive, so the loop must not hold verrou while it waits, or
                // this hook could hang. The entry goes in before the order, which refers to it by
                // id 1.
                std::lock_guard g(b.verrou);
                b.statut.messages.push_back({.id = 1, .genre = "sos", .etat = "en-attente"});
            }
            b.canal.first.envoyer(EnvoyerSuivi{1, noeud_tous, Sos{7, PositionAir{1, 1, 0, 0, 255}}});
            b.canal.first.envoyer(Reconfigurer{*b.prive, promesse});
            b.canal.first.envoyer(Reconfigurer{ReglageModule{}, promesse_lora});  // LoRa settings alone
        }
        if (tour == 2) en_attente_tour2 = b.statut.en_attente;
    };
    b.tourner();

    EXPECT_EQ(b.statut.noeud, 0x77u);
    EXPECT_EQ(en_attente_tour2, 0u);  // never queued for the radio
    ASSERT_EQ(b.statut.messages.size(), 1u);
    EXPECT_EQ(b.statut.messages[0].etat, "non-emis");
    EXPECT_EQ(b.statut.messages[0].erreur, "Wi-Fi local hors service, et pas de module radio");
    try {
        // get() blocks if the order was not answered: the test still holds its own shared_ptr, so
        // the promise is not destroyed and no broken_promise error ends the wait.
        reponse.get();
        ADD_FAILURE() << "a channel applied without a module";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), pas_de_canal);
    }
    try {
        reponse_lora.get();
        ADD_FAILURE() << "LoRa settings applied without a module";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Ce moyen de transmission n'a pas de réglage radio.");
    }
    EXPECT_EQ(b.statut.derniere_configuration_ms, 5u);
    EXPECT_FALSE(b.statut.batterie_module);
    EXPECT_FALSE(b.statut.canal_module);
    EXPECT_FALSE(b.statut.config_lora_module);
    EXPECT_EQ(b.statut.mode_licencie, ModeLicencie::inconnu);
    EXPECT_FALSE(b.statut.erreur);
}

}  // namespace
}  // namespace tarvik::radio::poste
