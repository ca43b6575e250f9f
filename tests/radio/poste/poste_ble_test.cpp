// The station over a Bluetooth LE link, with a scripted link: when the
// loop reads, how much one turn reads, and a read that fails in the middle.
#include "radio/poste/poste_ble.h"

#include "moteur/commun/erreur.h"
#include "radio/meshtastic/client.h"
#include "radio/meshtastic/proto.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <deque>

namespace tarvik::radio::poste {
namespace {

namespace mt = meshtastic;

// The tests compare this text to show that the link's own error comes through unchanged.
constexpr const char* muet = "Le module ne répond pas : est-il allumé et à portée ?";

// Stands in for the module: lire hands out the queued values in order, then an empty one for
// "nothing waiting". Empty reads count in lectures too.
struct LienScripte final : LienBle {
    std::deque<Octets> attente;
    std::optional<std::size_t> echec_apres;  // lire fails once that many were read
    bool signal = false;
    int lectures = 0;
    std::vector<Octets> ecrits;

    void ecrire(std::span<const std::uint8_t> o) override { ecrits.emplace_back(o.begin(), o.end()); }
    Octets lire() override {
        // Thrown before the count goes up, so a failed read is not counted and the link goes on
        // failing until echec_apres is changed.
        if (echec_apres && static_cast<std::size_t>(lectures) == *echec_apres) throw Erreur(muet);
        ++lectures;
        if (attente.empty()) return {};
        Octets o = std::move(attente.front());
        attente.pop_front();
        return o;
    }
    // Reading the signal clears it, so one signal starts one burst of reads.
    bool donnees_signalees() override { return std::exchange(signal, false); }
};

// A message whose field 3 holds a message with the node number in field 1; the loop takes that
// number as the station's own.
Octets mon_noeud(std::uint32_t n) {
    Octets info, o;
    mt::ecrire_champ_varint(info, 1, n);
    mt::ecrire_champ_proto(o, 3, info);
    return o;
}

TEST(TransportBle, ItReadsOnASignalAfterAWriteAndEveryTwentiethQuietTurn) {
    auto possede = std::make_unique<LienScripte>();
    // The transport owns the link; this reference serves to script and inspect it, and holds only
    // while t lives.
    LienScripte& lien = *possede;
    TransportBle t(std::move(possede));
    EXPECT_TRUE(t.lire_depuis_radio().empty());
    EXPECT_EQ(lien.lectures, 0) << "nothing signalled or written yet";
    t.lien().ecrire_vers_radio(mt::encoder_battement());
    EXPECT_EQ(lien.ecrits, std::vector<Octets>{mt::encoder_battement()}) << "written whole, without framing";
    // The write above is what makes the next turn read: two values, then the empty one that ends
    // the burst, hence three reads.
    lien.attente = {Octets{1}, Octets{2}};
    EXPECT_EQ(t.lire_depuis_radio(), (std::vector{Octets{1}, Octets{2}}));
    EXPECT_EQ(lien.lectures, 3) << "until an empty value";
    lien.signal = true;
    t.lire_depuis_radio();
    EXPECT_EQ(lien.lectures, 4);
    // The signalled read restarted the count of quiet turns, so nineteen pass without a read and
    // the next one reads.
    for (int tour = 1; tour <= 19; ++tour) t.lire_depuis_radio();
    EXPECT_EQ(lien.lectures, 4);
    t.lire_depuis_radio();
    EXPECT_EQ(lien.lectures, 5) << "the twentieth quiet turn";
    // One byte over the 512 allowed: refused before the link sees it, so ecrits still holds only
    // the first write.
    EXPECT_THROW(t.lien().ecrire_vers_radio(Octets(513, 0)), Erreur);
    EXPECT_EQ(lien.ecrits.size(), 1u);
}

TEST(TransportBle, AReadFailingMidBurstHandsOverWhatItReadThenEndsTheTurn) {
    auto possede = std::make_unique<LienScripte>();
    LienScripte& lien = *possede;
    TransportBle t(std::move(possede));
    lien.signal = true;
    lien.echec_apres = 0;
    try {
        t.lire_depuis_radio();
        ADD_FAILURE() << "a failure with nothing read ends the loop at once";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), muet);
    }
    // The failed turn used up the signal, so it is set again. lectures is still 0, and the limit
    // of 2 lets 7 and 8 through and leaves 9 in the queue.
    lien.signal = true;
    lien.attente = {Octets{7}, Octets{8}, Octets{9}};
    lien.echec_apres = 2;  // the third read fails
    EXPECT_EQ(t.lire_depuis_radio(), (std::vector{Octets{7}, Octets{8}}));
    // The failure was held back so that the caller could handle 7 and 8 first; finir_tour throws
    // it, then forgets it.
    EXPECT_THROW(t.finir_tour(), Erreur);
    EXPECT_NO_THROW(t.finir_tour()) << "thrown once";
}

// The loop itself: the module's own node, read just before the link failed,
// still reaches the station.
TEST(TransportBle, TheLoopHandlesTheMessagesReadBeforeTheFailure) {
    test::DossierTemporaire dossier;
    test::HorlogeFixe horloge{1'700'000'000'000};
    std::mutex verrou;
    StatutPoste statut;
    std::atomic<bool> economie{false};
    auto [emetteur, recepteur] = canal_ordres<OrdrePoste>();
    ContextePoste contexte{.dossier_radio = dossier / "radio",
                           .verrou = verrou,
                           .statut = statut,
                           .economie = economie,
                           .horloge = horloge};
    // Waiting moves the fixed clock forward instead of sleeping, so the loop's time passes without
    // real delay.
    contexte.attendre_ordre = [&](RecepteurPoste& r, std::uint64_t ms) -> std::optional<OrdrePoste> {
        horloge.avancer_ms(static_cast<std::int64_t>(ms));
        return r.essayer();
    };
    auto possede = std::make_unique<LienScripte>();
    LienScripte& lien = *possede;
    TransportBle t(std::move(possede));
    lien.signal = true;
    lien.attente = {mon_noeud(0x0A0B0C0D)};
    // The node message is read, then the second read of the same burst fails.
    lien.echec_apres = 1;
    try {
        faire_tourner_poste(contexte, t, recepteur);
        ADD_FAILURE() << "the loop went on";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), muet);
    }
    // Both were set before the held failure was thrown, and the exception leaves connecte true.
    EXPECT_EQ(statut.noeud, 0x0A0B0C0Du);
    EXPECT_TRUE(statut.connecte);
}

}  // namespace
}  // namespace tarvik::radio::poste
