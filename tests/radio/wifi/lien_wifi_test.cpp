/*
 * Exercises the local Wi-Fi link over real UDP sockets on loopback addresses, with time passed in
 * as a number so that limits are tested to the millisecond without waiting. One group of tests has
 * a hand-driven peer seal datagrams for the link: the peer must answer a challenge, then say
 * hello, before its frames count as those of a terminal. Another group lets whole stations talk
 * through successive turns, each turn reading what the others sent before. The remaining tests
 * cover opening, the choice of shareable messages and the sealed format as read by an independent
 * library.
 */
#include "radio/wifi/lien_wifi.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

#include "radio/wifi/liaison_locale.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/wifi/essai_wifi.h"

namespace tarvik::radio::wifi {
namespace {

using namespace essai;
// Start of the simulated clock, in milliseconds. Each test moves time forward by adding to it.
constexpr std::uint64_t t0 = 1'000'000'000;

// A link bound to 127.0.0.2 that a hand-driven peer on 127.0.0.9 talks to.
struct AvecPair : ::testing::Test {
    std::uint16_t port = port_libre();
    std::unique_ptr<Poste> b = poste("127.0.0.2", port, {"127.0.0.3"}, 0xB0B, "Bravo");
    FauxPair pair{"127.0.0.9", 0xFA1, 9};

    // Opening comes first because compteurs() and evenements() reach into lien.ouvert without
    // checking it. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ouvrir(*b, t0);
        ASSERT_TRUE(b->lien.ouvert) << b->lien.erreur.value_or("");
    }
    CompteursWifi& compteurs() { return b->lien.ouvert->compteurs; }
    std::vector<EvenementWifi>& evenements() { return b->lien.ouvert->evenements; }
    // The peer verified and registered as a terminal, its first answers read.
    void presenter(std::uint64_t t = t0) {
        pair.se_faire_verifier(*b, t);
        pair.envoyer(*b, reseau::Presence{"Faux", 0, 0}, t);
        pair.recus(*b);
    }
};

TEST(OuvertureWifi, KeyLengthAndDestinationsDecideTheOpening) {
    const std::uint16_t port = port_libre();
    struct Cas {
        std::size_t cle;
        std::string destination;
        std::optional<std::string> erreur;
    } cas[] = {
        {15, "127.0.0.3", "Clé du groupe trop courte pour le Wi-Fi."},
        {16, "127.0.0.3", std::nullopt},
        {32, "8.8.8.8", "8.8.8.8:48868 n'est pas une adresse du réseau local."},
        {32, "172.31.0.1", std::nullopt},
        {32, "169.254.3.3", std::nullopt},
        {32, "172.32.0.1", "172.32.0.1:48868 n'est pas une adresse du réseau local."},
        {32, "255.255.255.255", std::nullopt},
    };
    for (const Cas& c : cas) {
        auto p = poste("127.0.0.2", port, {}, 1);
        p->cle = cle_test(c.cle);
        p->lien.reseau.destinations = {adresse(c.destination, 48868)};
        ouvrir(*p, t0);
        EXPECT_EQ(p->lien.ouvert.has_value(), !c.erreur) << c.destination;
        EXPECT_EQ(p->lien.erreur, c.erreur);
        // The status copies the link's error and gives the port even when the link stayed closed.
        actualiser_etat_wifi(p->lien, p->statut, t0);
        EXPECT_EQ(p->statut.wifi.en_service, !c.erreur);
        EXPECT_EQ(p->statut.wifi.erreur, c.erreur);
        EXPECT_EQ(p->statut.wifi.port, port);
        if (p->lien.ouvert) {
            int ttl = 0;
            socklen_t t = sizeof ttl;
            // Read back from the system rather than from the link. With a TTL of 1 a router does
            // not forward the datagram, which keeps the traffic on the local network.
            ASSERT_EQ(::getsockopt(p->lien.ouvert->socket.fd(), IPPROTO_IP, IP_TTL, &ttl, &t), 0);
            EXPECT_EQ(ttl, 1);
        }
    }
}

TEST(OuvertureWifi, AFailedOpeningWaitsThirtySecondsAndTheKeyIsLookedAtEveryThree) {
    const std::uint16_t port = port_libre();
    auto p = poste("127.0.0.2", port, {"127.0.0.3"}, 1);
    p->cle = cle_test(15);
    ouvrir(*p, t0);
    ASSERT_FALSE(p->lien.ouvert);
    p->cle = cle_test(16);
    ouvrir(*p, t0 + 2999);  // the key is not looked at yet
    EXPECT_FALSE(p->lien.ouvert);
    ouvrir(*p, t0 + 3000);  // a new key: the attempt mark goes, it opens at once
    EXPECT_TRUE(p->lien.ouvert);
    EXPECT_FALSE(p->lien.erreur);

    // No node number, or the switch off: closed, without error.
    ouvrir_wifi_local(p->lien, t0 + 3001, std::nullopt, "x");
    EXPECT_FALSE(p->lien.ouvert);
    // A port taken: the socket's own error, then a wait of 30 s.
    reseau::Socket pris = reseau::ouvrir_port_udp(adresse("127.0.0.2", port));
    ouvrir(*p, t0 + 3002);
    EXPECT_FALSE(p->lien.ouvert);
    ASSERT_TRUE(p->lien.erreur);
    EXPECT_NE(p->lien.erreur->find("déjà pris"), std::string::npos);
    pris.fermer();
    // The port is free again, but the wait runs from the failed attempt at t0 + 3002. The key has
    // not changed, so nothing shortens it: 29 999 ms is too early, 30 000 ms opens.
    ouvrir(*p, t0 + 3002 + 29'999);
    EXPECT_FALSE(p->lien.ouvert);
    ouvrir(*p, t0 + 3002 + 30'000);
    EXPECT_TRUE(p->lien.ouvert);
}

TEST_F(AvecPair, TheNineChecksCountWhatTheyDrop) {
    const Octets cle = *b->cle;
    // Sealed with counter 1 and kept as the base for the damaged copies. It is itself delivered
    // only at the end, where it must still be accepted: none of the dropped datagrams may have
    // used up its counter.
    Octets bon = pair.datagramme(cle, reseau::Echo{Octets(16, 1)}, 1);

    // Non-local sources, the limited broadcast among them.
    for (const char* source : {"8.8.8.8:48868", "255.255.255.255:48868", "100.64.0.1:1"})
        traiter_datagramme_wifi(b->lien, bon, *AdresseSocket::lire(source), b->statut, t0);
    EXPECT_EQ(compteurs().non_locales, 3u);

    // 51 bytes; a wrong magic; 52 bytes whose clear text is empty.
    traiter_datagramme_wifi(b->lien, std::span(bon).first(51), pair.ici(), b->statut, t0);
    Octets magie = bon;
    // The fourth byte of the header is 1 in a valid datagram.
    magie[3] = 2;
    traiter_datagramme_wifi(b->lien, magie, pair.ici(), b->statut, t0);
    const Octets vide = sceller_wifi(reseau::deriver_cle_wifi(cle, pair.instance()),
                                     reseau::identifiant_groupe_wifi(cle), pair.instance(), 1, {});
    ASSERT_EQ(vide.size(), 52u);
    traiter_datagramme_wifi(b->lien, vide, pair.ici(), b->statut, t0);
    // A damaged tag; a clear text of 4 bytes and a frame that does not decode.
    Octets abime = bon;
    // The last byte belongs to the tag, so a single flipped bit makes the authentication fail.
    abime.back() ^= 1;
    traiter_datagramme_wifi(b->lien, abime, pair.ici(), b->statut, t0);
    // Properly sealed: node 1 in four bytes, low byte first, then a kind that no frame has. It
    // passes the tag and fails only at decoding.
    const Octets inconnu = sceller_wifi(reseau::deriver_cle_wifi(cle, pair.instance()),
                                        reseau::identifiant_groupe_wifi(cle), pair.instance(), 1,
                                        Octets{1, 0, 0, 0, 99});
    traiter_datagramme_wifi(b->lien, inconnu, pair.ici(), b->statut, t0);
    // The 51 bytes, the magic, the empty text, the tag and the unknown kind make five.
    EXPECT_EQ(compteurs().malformees, 5u);

    // Another group's datagram.
    traiter_datagramme_wifi(b->lien, pair.datagramme(cle_test(20), reseau::Echo{}, 1), pair.ici(), b->statut, t0);
    EXPECT_EQ(compteurs().autre_groupe, 1u);

    // The link's own broadcast coming back: dropped, counted nowhere.
    const LienOuvert& o = *b->lien.ouvert;
    Octets clair;
    // The clear text is the sender's node number followed by the encoded frame, here sealed with
    // the link's own key and instance.
    ecrire_u32(clair, 0xB0B);
    const Octets e = reseau::encoder_trame_wifi(reseau::Echo{});
    clair.insert(clair.end(), e.begin(), e.end());
    traiter_datagramme_wifi(b->lien, sceller_wifi(o.cle_propre, o.groupe, o.instance, 1, clair), pair.ici(), b->statut,
                            t0);
    EXPECT_EQ(compteurs().acceptees, 0u);
    // A dropped datagram must not create a sender entry either, since the number of entries is
    // limited.
    EXPECT_TRUE(o.emetteurs.empty());

    traiter_datagramme_wifi(b->lien, bon, pair.ici(), b->statut, t0);
    EXPECT_EQ(compteurs().acceptees, 1u);
    // Three, five and one make nine, which leaves no room for a replay in the count.
    EXPECT_EQ(compteurs().non_locales + compteurs().malformees + compteurs().autre_groupe + compteurs().rejeux, 9u);
}

TEST_F(AvecPair, TheReplayWindowTakesEachCounterOnce) {
    // The window reaches 63 counters behind the highest one seen. After 100, counter 36 is 64
    // behind and refused, while 37 is 63 behind and taken once. After 200 the same limit falls
    // between 136 and 137. Arriving out of order is no reason for refusal, as 10, 8, 9 shows.
    struct Cas {
        std::vector<std::uint64_t> compteurs;
        std::vector<bool> pris;
    } cas[] = {
        {{10, 10}, {true, false}},
        {{10, 8, 9}, {true, true, true}},
        {{100, 36, 37, 37}, {true, false, true, false}},
        {{5, 200, 137, 136}, {true, true, true, false}},
    };
    std::uint8_t graine = 20;
    for (const Cas& c : cas) {
        // A new sender for each case, because the window belongs to the sender: counters from one
        // case would spoil the next.
        FauxPair autre("127.0.0.9", 0xC0u + graine, graine);
        ++graine;
        for (std::size_t i = 0; i < c.compteurs.size(); ++i) {
            const auto avant = compteurs();
            autre.envoyer(*b, reseau::Echo{Octets(16, 1)}, t0, c.compteurs[i]);
            EXPECT_EQ(compteurs().acceptees - avant.acceptees, c.pris[i] ? 1u : 0u) << c.compteurs[i];
            EXPECT_EQ(compteurs().rejeux - avant.rejeux, c.pris[i] ? 0u : 1u) << c.compteurs[i];
        }
    }
    // The answered challenge raises the floor to its own counter.
    pair.compteur = 50;
    pair.se_faire_verifier(*b, t0);
    const auto avant = compteurs().rejeux;
    // 49 would still fit in the 64-wide window; it is the floor that refuses it.
    pair.envoyer(*b, reseau::Echo{}, t0, 49);
    pair.envoyer(*b, reseau::Echo{}, t0, 50);
    EXPECT_EQ(compteurs().rejeux - avant, 2u);
}

TEST_F(AvecPair, TheSixtyFifthSenderEvictsTheOneHeardLeastRecently) {
    std::vector<std::unique_ptr<FauxPair>> pairs;
    for (int i = 0; i < 65; ++i) {
        pairs.push_back(std::make_unique<FauxPair>("127.0.0.9", 100 + i, static_cast<std::uint8_t>(100 + i)));
        // The first is heard again last but one: the second is the oldest.
        pairs.back()->envoyer(*b, reseau::Echo{}, t0 + static_cast<std::uint64_t>(i));
        // Runs before the 65th sender appears. When that one arrives at t0 + 64, sender 0 was last
        // heard at t0 + 63 and sender 1 at t0 + 1, so sender 1 gives up its place.
        if (i == 63) pairs[0]->envoyer(*b, reseau::Echo{}, t0 + 63);
    }
    const auto& e = b->lien.ouvert->emetteurs;
    EXPECT_EQ(e.size(), 64u);
    const auto tient = [&](int i) {
        const auto& inst = pairs[i]->instance();
        // Senders are keyed by the 16 raw bytes of their instance. The length is given because the
        // bytes are no C string and may contain a zero.
        return e.contains(std::string(reinterpret_cast<const char*>(inst.data()), 16));
    };
    EXPECT_TRUE(tient(0));
    EXPECT_FALSE(tient(1));
    EXPECT_TRUE(tient(64));
}

TEST_F(AvecPair, ChallengeAnswersOfAnyOtherLengthChangeNothing) {
    pair.envoyer(*b, reseau::Presence{"Faux", 0, 0}, t0);  // unverified: challenged, dropped
    const auto defis = trames<reseau::Echo>(pair.recus(*b));
    ASSERT_EQ(defis.size(), 1u);
    const Octets bonnes = defis[0].octets;
    ASSERT_EQ(bonnes.size(), 16u);
    // The hello that set off the challenge is not kept for later: the peer has to repeat it once
    // verified.
    EXPECT_TRUE(b->lien.ouvert->terminaux.empty());

    pair.envoyer(*b, reseau::Presence{"Faux", 0, 0}, t0 + 500);  // within 1 s: no second challenge
    EXPECT_TRUE(trames<reseau::Echo>(pair.recus(*b)).empty());

    // A reference, so the checks below see the entry change as answers come in.
    const auto& emetteur = b->lien.ouvert->emetteurs.begin()->second;
    // One byte short, one byte long, and the right length with the wrong content. The first two
    // begin with the correct bytes, so a comparison over the common length alone would let them
    // through.
    for (const Octets& faux : {Octets(bonnes.begin(), bonnes.begin() + 15),
                               [&] { Octets o = bonnes; o.push_back(0); return o; }(), Octets(16, 0)}) {
        pair.envoyer(*b, reseau::EchoRetour{faux}, t0 + 600);
        EXPECT_FALSE(emetteur.verifie);
    }
    pair.envoyer(*b, reseau::EchoRetour{bonnes}, t0 + 700);
    EXPECT_TRUE(emetteur.verifie);
    // The floor is the counter of the answer itself, so whatever was sealed before it no longer
    // passes.
    EXPECT_EQ(emetteur.fenetre.plancher, pair.compteur);
    EXPECT_EQ(trames<reseau::Presence>(pair.recus(*b)).size(), 1u);  // the link presents itself
    // Once verified, the same answer again does nothing (floor kept).
    const std::uint64_t plancher = emetteur.fenetre.plancher;
    pair.envoyer(*b, reseau::EchoRetour{bonnes}, t0 + 800);
    EXPECT_EQ(emetteur.fenetre.plancher, plancher);
    EXPECT_TRUE(pair.recus(*b).empty());

    // A challenge from the peer is answered with the same bytes.
    pair.envoyer(*b, reseau::Echo{Octets{1, 2, 3}}, t0 + 900);
    const auto retours = trames<reseau::EchoRetour>(pair.recus(*b));
    ASSERT_EQ(retours.size(), 1u);
    EXPECT_EQ(retours[0].octets, (Octets{1, 2, 3}));
}

TEST_F(AvecPair, AVerifiedSenderSpeaksForTheNodeOfItsFirstFrameOnly) {
    presenter();
    evenements().clear();
    const auto avant = compteurs();
    // The last argument is the node number written in the clear text, nullopt leaves the counter
    // to the peer. The datagram is sealed correctly, yet it claims a node other than the 0xFA1 of
    // the first frame, so it counts as malformed and not as accepted.
    pair.envoyer(*b, reseau::Remise{0, noeud_tous, encoder_message_radio(Texte{"de moi"})}, t0, std::nullopt, 0xBAD);
    EXPECT_EQ(compteurs().malformees, avant.malformees + 1);
    EXPECT_EQ(compteurs().acceptees, avant.acceptees);
    EXPECT_TRUE(evenements().empty());
    pair.envoyer(*b, reseau::Remise{0, noeud_tous, encoder_message_radio(Texte{"de moi"})}, t0);
    ASSERT_EQ(evenements().size(), 1u);
    EXPECT_EQ(std::get<MessageRecuWifi>(evenements()[0]).de, 0xFA1u);
}

TEST_F(AvecPair, TerminalsArePresentUnderSixteenSecondsAndForgottenAtSixtyFour) {
    presenter();
    EXPECT_EQ(combien<NouveauTerminalWifi>(evenements()), 1u);
    // A second hello within 16 s is not new: no event, no immediate answer.
    pair.envoyer(*b, reseau::Presence{"Faux", 0, 0}, t0 + 15'000);
    EXPECT_EQ(combien<NouveauTerminalWifi>(evenements()), 1u);
    EXPECT_TRUE(trames<reseau::Presence>(pair.recus(*b)).empty());

    const std::uint64_t vu = t0 + 15'000;
    // The limit is exclusive: 15 999 ms after the last hello the terminal is present, at 16 000 it
    // is not. This only filters the list, the entry itself stays until a turn removes it.
    EXPECT_EQ(terminaux_presents(b->lien, vu + 15'999), std::vector<std::uint32_t>{0xFA1});
    EXPECT_TRUE(terminaux_presents(b->lien, vu + 16'000).empty());
    traiter_wifi_local(b->lien, b->statut, b->noeud, vu + 63'999);
    EXPECT_TRUE(b->lien.ouvert->terminaux.contains(0xFA1));
    // The terminal goes at 64 000 ms, but its verified sender entry outlives it, so a peer that
    // returns soon needs no new challenge. At 120 000 ms the sender entry is gone too.
    traiter_wifi_local(b->lien, b->statut, b->noeud, vu + 64'000);
    EXPECT_FALSE(b->lien.ouvert->terminaux.contains(0xFA1));
    EXPECT_FALSE(b->lien.ouvert->emetteurs.empty());
    traiter_wifi_local(b->lien, b->statut, b->noeud, vu + 120'000);
    EXPECT_TRUE(b->lien.ouvert->emetteurs.empty());
}

TEST_F(AvecPair, RepeatedMessagesAreAcknowledgedEachTimeAndDeliveredOnce) {
    presenter();
    evenements().clear();
    const Octets texte = encoder_message_radio(TexteDirect{3, "salut"});
    // Id 5 asks for an acknowledgement. The second copy is acknowledged again, because the first
    // acknowledgement may have been lost, but it is not delivered again.
    for (int i = 0; i < 2; ++i) pair.envoyer(*b, reseau::Remise{5, 0xB0B, texte}, t0 + 10);
    EXPECT_EQ(trames<reseau::AccuseRemise>(pair.recus(*b)).size(), 2u);
    EXPECT_EQ(combien<MessageRecuWifi>(evenements()), 1u);
    // Id 0 asks for no acknowledgement and identifies nothing, so both copies are delivered: one
    // event from before and two more make three.
    for (int i = 0; i < 2; ++i) pair.envoyer(*b, reseau::Remise{0, noeud_tous, texte}, t0 + 10);
    EXPECT_TRUE(pair.recus(*b).empty());
    EXPECT_EQ(combien<MessageRecuWifi>(evenements()), 3u);
    // An undecodable message only counts.
    const auto avant = compteurs().malformees;
    pair.envoyer(*b, reseau::Remise{0, noeud_tous, Octets{99}}, t0 + 10);
    EXPECT_EQ(compteurs().malformees, avant + 1);
}

TEST_F(AvecPair, AnAcknowledgementFromAnotherNodeLeavesThePendingEntry) {
    presenter();
    FauxPair autre("127.0.0.9", 0xC0C, 12);
    // Verified, so its frames are accepted: what protects the pending entry is the node the
    // message was sent to, not a refused sender.
    autre.se_faire_verifier(*b, t0);
    const auto id = envoyer_message_wifi(b->lien, 0xFA1, TexteDirect{1, "ok ?"}, true, t0);
    ASSERT_TRUE(id);
    autre.envoyer(*b, reseau::AccuseRemise{*id}, t0 + 1);
    EXPECT_TRUE(b->lien.ouvert->accuses.contains(*id));
    EXPECT_EQ(combien<RemisWifi>(evenements()), 0u);
    pair.envoyer(*b, reseau::AccuseRemise{*id}, t0 + 2);
    EXPECT_FALSE(b->lien.ouvert->accuses.contains(*id));
    EXPECT_EQ(combien<RemisWifi>(evenements()), 1u);
}

TEST_F(AvecPair, AnUnansweredMessageGoesFourTimesSevenHundredMillisecondsApart) {
    presenter();
    const auto id = envoyer_message_wifi(b->lien, 0xFA1, TexteDirect{1, "ok ?"}, true, t0);
    ASSERT_TRUE(id);
    std::size_t envois = trames<reseau::Remise>(pair.recus(*b)).size();
    std::uint64_t t = t0;
    // One millisecond before the first repeat is due, so the count stays at the single original
    // sending.
    traiter_wifi_local(b->lien, b->statut, b->noeud, t + 699);
    envois += trames<reseau::Remise>(pair.recus(*b)).size();
    EXPECT_EQ(envois, 1u);
    // The repeats leave at 700, 1400 and 2100 ms. With the original at 0 that makes four, and the
    // entry still waits for an answer to the last one.
    for (int i = 0; i < 3; ++i) {
        t += 700;
        // The peer stays present: its hello is refreshed now and then.
        pair.envoyer(*b, reseau::Presence{"Faux", 0, 0}, t);
        traiter_wifi_local(b->lien, b->statut, b->noeud, t);
        envois += trames<reseau::Remise>(pair.recus(*b)).size();
    }
    EXPECT_EQ(envois, 4u);
    EXPECT_TRUE(b->lien.ouvert->accuses.contains(*id));
    // At 2800 ms the last wait has run out: nothing more is sent and the entry goes.
    traiter_wifi_local(b->lien, b->statut, b->noeud, t + 700);
    EXPECT_TRUE(trames<reseau::Remise>(pair.recus(*b)).empty());
    EXPECT_TRUE(b->lien.ouvert->accuses.empty());
    // The turn consumes its own events, so an outcome queued during it is applied before it
    // returns.
    EXPECT_TRUE(evenements().empty());
}

TEST_F(AvecPair, LongFramesGoInFragmentsUpToSixtyFour) {
    presenter();
    struct Cas {
        // The encoded length is compared exactly. For the datagrams only the number of list
        // entries is checked, so the zeros are fillers.
        std::size_t encodage;
        // A frame of 1196 bytes fits whole: with 4 bytes of node number and 52 of header and tag
        // it makes 1252. One byte more forces fragments of 1168 and 29. The most is 64 times 1168,
        // or 74 752 bytes; the next byte would need a 65th fragment, so nothing is sent at all.
        std::vector<std::size_t> datagrammes;  // sizes
    } cas[] = {
        {1196, {1252}},
        {1197, {0, 0}},
        {74'752, std::vector<std::size_t>(64, 0)},
        {74'753, {}},
    };
    const AdresseSocket vers = pair.ici();
    for (const Cas& c : cas) {
        // Kind byte, the length's varint (2 bytes under 16 384, else 3), then the bytes.
        const std::size_t entete = c.encodage < 16'384 + 3 ? 3 : 4;
        const reseau::Echo trame{Octets(c.encodage - entete, 0x5A)};
        ASSERT_EQ(reseau::encoder_trame_wifi(trame).size(), c.encodage);
        // An error from an earlier case would otherwise be taken for one of this case.
        b->lien.ouvert->erreur_trafic.reset();
        envoyer_trame_wifi(b->lien, vers, trame);
        const auto recus = pair.recus(*b);
        ASSERT_EQ(recus.size(), c.datagrammes.size()) << c.encodage;
        if (c.datagrammes.size() == 1) {
            EXPECT_EQ(recus[0].brut.size(), 1252u);
        }
        std::size_t total = 0;
        // Skips the unfragmented case, whose frame is the echo itself and not a fragment.
        for (std::size_t i = 0; i < recus.size() && recus.size() > 1; ++i) {
            const auto& m = std::get<reseau::TrameNumeros>(recus[i].trame);
            EXPECT_EQ(m.b, i);
            EXPECT_EQ(m.c, recus.size());
            // Every fragment but the last is full; the last takes what remains.
            EXPECT_EQ(m.octets.size(), i + 1 < recus.size() ? 1168u : c.encodage - 1168 * i);
            total += m.octets.size();
        }
        if (recus.size() > 1) {
            EXPECT_EQ(total, c.encodage);
        }
        if (recus.empty()) {
            EXPECT_EQ(b->lien.ouvert->erreur_trafic, "trame Wi-Fi de 74753 octets, trop longue");
        } else {
            EXPECT_FALSE(b->lien.ouvert->erreur_trafic);
        }
    }
    // The fragment id wraps from 65535 to 0.
    b->lien.ouvert->compteur_morceaux = 65'534;
    envoyer_trame_wifi(b->lien, vers, reseau::Echo{Octets(2000, 1)});
    envoyer_trame_wifi(b->lien, vers, reseau::Echo{Octets(2000, 1)});
    const auto ids = trames<reseau::TrameNumeros>(pair.recus(*b));
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0].a, 65'535);
    EXPECT_EQ(ids[2].a, 0);
}

TEST_F(AvecPair, AcknowledgementIdsNeverTakeZero) {
    presenter();
    // Zero on the wire means that no acknowledgement is wanted, so the wrap from 0xFFFFFFFF has to
    // step over it to 1. From 41 the count simply goes on to 42.
    for (const auto& [avant, apres] : {std::pair<std::uint32_t, std::uint32_t>{0xFFFFFFFF, 1}, {0, 1}, {41, 42}}) {
        b->lien.ouvert->compteur_accuses = avant;
        EXPECT_EQ(envoyer_message_wifi(b->lien, 0xFA1, Texte{"x"}, true, t0), apres);
    }
    // Without a request for an acknowledgement there is no id to return.
    EXPECT_FALSE(envoyer_message_wifi(b->lien, 0xFA1, Texte{"x"}, false, t0));
    // The inner catch checks the text and throws again, since EXPECT_THROW has to see the
    // exception leave the block.
    EXPECT_THROW(
        {
            try {
                envoyer_message_wifi(b->lien, 0x1234, Texte{"x"}, true, t0);
            } catch (const Erreur& e) {
                EXPECT_STREQ(e.what(), "terminal !00001234 non joignable par le Wi-Fi");
                throw;
            }
        },
        Erreur);
}

TEST_F(AvecPair, FragmentsReassembleAndMixedCountsLoseTheFrame) {
    presenter();
    evenements().clear();
    const Octets long_texte = encoder_message_radio(Texte{std::string(3000, 'a')});
    const Octets e = reseau::encoder_trame_wifi(reseau::Remise{0, noeud_tous, long_texte});
    // Cuts fragment i out of the encoded frame. The count n is only written into the fragment and
    // does not affect the cut, so a wrong count can be announced with true bytes.
    const auto morceau = [&](std::uint16_t id, std::uint16_t i, std::uint16_t n) {
        const std::size_t d = std::min<std::size_t>(i * 1168, e.size());
        const std::size_t f = std::min<std::size_t>(d + 1168, e.size());
        return reseau::TrameNumeros{id, i, n, Octets(e.begin() + d, e.begin() + f)};
    };
    // Out of order, one slot sent twice.
    for (const std::uint16_t i : {2, 0, 0, 1}) pair.envoyer(*b, morceau(1, i, 3), t0);
    ASSERT_EQ(evenements().size(), 1u);
    EXPECT_EQ(std::get<Texte>(std::get<MessageRecuWifi>(evenements()[0]).message).texte, std::string(3000, 'a'));

    const auto avant = compteurs().malformees;
    pair.envoyer(*b, morceau(2, 0, 3), t0);
    pair.envoyer(*b, morceau(2, 1, 4), t0);  // another count: the entry goes
    // These two open a new entry under id 2, in which slot 0 never arrives. No message comes out,
    // and they are not malformed in themselves.
    pair.envoyer(*b, morceau(2, 1, 3), t0);
    pair.envoyer(*b, morceau(2, 2, 3), t0);
    EXPECT_EQ(compteurs().malformees, avant + 1);
    EXPECT_EQ(evenements().size(), 1u);
    // Bad counts and indexes, and a fragment inside a fragment.
    for (const auto& m : {reseau::TrameNumeros{3, 0, 0, {}}, reseau::TrameNumeros{3, 0, 65, {}},
                          reseau::TrameNumeros{3, 2, 2, {}}})
        pair.envoyer(*b, m, t0);
    pair.envoyer(*b, reseau::TrameNumeros{4, 0, 1, reseau::encoder_trame_wifi(reseau::TrameNumeros{5, 0, 1, {}})}, t0);
    // One for the changed count, three for the bad numbers and one for the nested fragment.
    EXPECT_EQ(compteurs().malformees, avant + 5);
    // A reassembly older than 30 s is dropped.
    pair.envoyer(*b, morceau(6, 0, 3), t0);
    traiter_wifi_local(b->lien, b->statut, b->noeud, t0 + 29'999);
    EXPECT_TRUE(b->lien.ouvert->emetteurs.begin()->second.morceaux.contains(6));
    traiter_wifi_local(b->lien, b->statut, b->noeud, t0 + 30'000);
    // Empty means that the unfinished id 2 has gone as well as id 6.
    EXPECT_TRUE(b->lien.ouvert->emetteurs.begin()->second.morceaux.empty());
}

// Builds an object whose version is told by id and revision. With fiche its body is a household
// sheet instead of a point.
ObjetPartage point(std::uint64_t id, std::uint64_t revision, bool fiche = false) {
    ObjetPartage o{id, revision, 7, PointPartage{.latitude = 1, .longitude = 2, .nom = "p" + std::to_string(id)}};
    if (fiche) o.corps = FicheFoyer{};
    return o;
}

TEST_F(AvecPair, EqualDigestsSendOnlyThePositionsOnceAMinute) {
    Contact c{.noeud = 0xC1, .indicatif = "Charlie", .position = std::array{48.5, -4.25}, .pelmun = true,
              .position_le_ms = 77};
    b->statut.contacts[0xC1] = c;
    b->statut.contacts[0xFA1] = Contact{.noeud = 0xFA1, .indicatif = "Faux", .position = std::array{1.0, 1.0},
                                        .pelmun = true, .position_le_ms = 1};
    // Verified only, not presented: the first hello has to carry the digests computed below.
    pair.se_faire_verifier(*b, t0);
    // Taken from the link's own state, so a hello with these values says that both sides hold the
    // same. The two contacts added above do not enter the object digest.
    const auto [e, m] = empreintes_partage_wifi(b->lien, b->statut);
    EXPECT_EQ(e, 14695981039346656037ULL);  // nothing shared: the offset basis
    pair.envoyer(*b, reseau::Presence{"Faux", e, m}, t0);
    auto recus = pair.recus(*b);
    EXPECT_TRUE(trames<reseau::SommaireObjets>(recus).empty());
    EXPECT_TRUE(trames<reseau::SommaireMessages>(recus).empty());
    const auto positions = trames<reseau::Terminaux>(recus);
    ASSERT_EQ(positions.size(), 1u);
    // The announcing terminal's own entry is left out.
    ASSERT_EQ(positions[0].terminaux.size(), 1u);
    // The conversion used on receipt, run backwards: 48.5 degrees become 485 000 000 and -4.25
    // become -42 500 000.
    EXPECT_EQ(positions[0].terminaux[0], (reseau::Terminal{0xC1, "Charlie", 485'000'000, -42'500'000, 77}));
    // Hellos within 16 s of each other keep the terminal known.
    for (const std::uint64_t dt : {15'000, 30'000, 45'000, 59'999}) {
        pair.envoyer(*b, reseau::Presence{"Faux", e, m}, t0 + dt);
        recus = pair.recus(*b);
        EXPECT_TRUE(trames<reseau::Terminaux>(recus).empty()) << dt;
        EXPECT_TRUE(trames<reseau::SommaireObjets>(recus).empty()) << dt;
    }
    pair.envoyer(*b, reseau::Presence{"Faux", e, m}, t0 + 60'000);
    EXPECT_EQ(trames<reseau::Terminaux>(pair.recus(*b)).size(), 1u);
}

TEST_F(AvecPair, SummariesGoInChunksAndAnEmptyOneAsksForEverything) {
    pair.se_faire_verifier(*b, t0);
    // Nothing to list: one frame over the whole range.
    pair.envoyer(*b, reseau::Presence{"Faux", 1, 1}, t0);
    auto recus = pair.recus(*b);
    auto so = trames<reseau::SommaireObjets>(recus);
    auto sm = trames<reseau::SommaireMessages>(recus);
    ASSERT_EQ(so.size(), 1u);
    // The full range with no entries states that nothing is held anywhere in it, which a peer can
    // answer with all it has.
    EXPECT_EQ(so[0], (reseau::SommaireObjets{0, 0xFFFFFFFFFFFFFFFFULL, {}}));
    ASSERT_EQ(sm.size(), 1u);
    EXPECT_TRUE(sm[0].empreintes.empty());
    // Within 10 s, unchanged digests send no summary again.
    pair.envoyer(*b, reseau::Presence{"Faux", 1, 1}, t0 + 9'999);
    EXPECT_TRUE(trames<reseau::SommaireObjets>(pair.recus(*b)).empty());

    // 100 objects and 250 shareable messages.
    for (std::uint64_t i = 1; i <= 100; ++i) b->statut.objets.recevoir(point(i * 10, 1, i == 50));
    for (std::uint64_t i = 1; i <= 250; ++i)
        b->statut.messages.push_back(MessageRadio{.id = i, .le_ms = i, .de = 0xB0B, .genre = "texte",
                                                  .texte = "m" + std::to_string(i), .etat = "emis"});
    // The messages were put into the status directly, so the link is told by hand that its stored
    // digests no longer hold.
    b->lien.ouvert->empreintes_valides = false;
    pair.envoyer(*b, reseau::Presence{"Faux", 1, 1}, t0 + 10'000);
    recus = pair.recus(*b);
    so = trames<reseau::SommaireObjets>(recus);
    sm = trames<reseau::SommaireMessages>(recus);
    ASSERT_EQ(so.size(), 3u);
    // Chunks of 48, 48 and 4 entries. The first range ends at its last id, 480, the next starts at
    // 481 and the last one runs to the maximum. The ranges leave no gap, so an id listed nowhere
    // is known to be absent.
    EXPECT_EQ(so[0].entrees.size(), 48u);
    EXPECT_EQ(so[0].min, 0u);
    EXPECT_EQ(so[0].max, 480u);
    EXPECT_EQ(so[1].min, 481u);
    EXPECT_EQ(so[2].entrees.size(), 4u);
    EXPECT_EQ(so[2].max, 0xFFFFFFFFFFFFFFFFULL);
    ASSERT_EQ(sm.size(), 3u);
    EXPECT_EQ(sm[0].empreintes.size() + sm[1].empreintes.size() + sm[2].empreintes.size(), 250u);
    EXPECT_EQ(sm[1].min, sm[0].empreintes.back() + 1);

    // An empty summary from the peer: every object goes, the sheet alone and last.
    pair.envoyer(*b, reseau::SommaireObjets{0, 0xFFFFFFFFFFFFFFFFULL, {}}, t0 + 10'001);
    const auto objets = trames<reseau::Objets>(pair.recus(*b));
    std::size_t n = 0;
    for (const auto& o : objets) n += o.objets.size();
    EXPECT_EQ(n, 100u);
    ASSERT_GE(objets.size(), 2u);
    EXPECT_EQ(objets.back().objets.size(), 1u);
    EXPECT_EQ(objets.back().objets[0].id, 500u);
    // A summary listing a newer or equal version of all but two within a range.
    std::vector<reseau::EntreeSommaireObjet> vue;
    // Id 30 is left out and id 40 is listed at revision 0, behind the link's 1: these two are
    // sent. Ids 10 and 20 are equal. From 50 on the ids lie outside the range up to 45, so the
    // listing says nothing that counts there.
    for (std::uint64_t i = 1; i <= 100; ++i)
        if (i != 3) vue.push_back({i * 10, i == 4 ? 0u : 1u, 7});
    pair.envoyer(*b, reseau::SommaireObjets{0, 45, vue}, t0 + 10'002);
    const auto manque = trames<reseau::Objets>(pair.recus(*b));
    ASSERT_EQ(manque.size(), 1u);
    ASSERT_EQ(manque[0].objets.size(), 2u);
    EXPECT_EQ(manque[0].objets[0].id, 30u);
    EXPECT_EQ(manque[0].objets[1].id, 40u);
    // The messages the peer lacks, from its fingerprints.
    std::vector<std::uint64_t> tenues;
    for (const auto& s : sm) tenues.insert(tenues.end(), s.empreintes.begin(), s.empreintes.end());
    // Drops one fingerprint out of 250, so exactly one message remains to be sent.
    tenues.pop_back();
    pair.envoyer(*b, reseau::SommaireMessages{0, 0xFFFFFFFFFFFFFFFFULL, tenues}, t0 + 10'003);
    const auto lots = trames<reseau::Messages>(pair.recus(*b));
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_EQ(lots[0].messages.size(), 1u);
}

TEST(MessagesPartageables, OnlyGroupMessagesThatLeftAndTheLatestTwoThousand) {
    std::vector<MessageRadio> m;
    // Time and id both follow the position in the list, so the order of the result can be read
    // from le_ms.
    const auto ajouter = [&](std::uint32_t de, std::uint32_t vers, std::string etat, std::string genre = "texte") {
        m.push_back(MessageRadio{.id = m.size() + 1, .le_ms = m.size() + 1, .de = de, .vers = vers,
                                 .genre = std::move(genre), .texte = "t", .etat = std::move(etat)});
    };
    // The first three are shareable. The others are a direct message to node 9, one still waiting,
    // one that failed to leave and one of a kind that is not shared.
    ajouter(0, noeud_tous, "emis");
    ajouter(0, noeud_tous, "recu");
    ajouter(5, noeud_tous, "recu");
    ajouter(5, 9, "recu");
    ajouter(0, noeud_tous, "en-attente");
    ajouter(0, noeud_tous, "non-emis");
    ajouter(0, noeud_tous, "emis", "question");
    const auto p = messages_partageables(m, 0xAB);
    ASSERT_EQ(p.size(), 3u);
    // Node 0 on a sent message stands for the station itself, so the given own number replaces it
    // before sharing.
    EXPECT_EQ(p[0].origine, 0xABu);
    EXPECT_EQ(p[1].origine, 0u);  // received with no sender: kept as it is
    EXPECT_EQ(p[2].origine, 5u);
    for (int i = 0; i < 2100; ++i) ajouter(5, noeud_tous, "recu");
    const auto tous = messages_partageables(m, 0xAB);
    // 2103 messages qualify and the oldest 103 are left out. The last one kept is the newest of
    // all, number 2107.
    ASSERT_EQ(tous.size(), 2000u);
    EXPECT_EQ(tous.back().le_ms, m.size());
}

// Two real links on 127.0.0.2 and 127.0.0.3, a third of another group on .4.
struct DeuxPostes : ::testing::Test {
    std::uint16_t port = port_libre();
    std::unique_ptr<Poste> a = poste("127.0.0.2", port, {"127.0.0.3", "127.0.0.4"}, 0xA, "Alpha");
    std::unique_ptr<Poste> b = poste("127.0.0.3", port, {"127.0.0.2", "127.0.0.4"}, 0xB, "Bravo");
    std::unique_ptr<Poste> c = poste("127.0.0.4", port, {"127.0.0.2", "127.0.0.3"}, 0xC, "Charlie");
    void SetUp() override {
        // The key has to change before the first turn, since that turn opens the links and derives
        // the group from it.
        c->cle = cle_test(24);
        tourner({a.get(), b.get(), c.get()}, t0);
        ASSERT_TRUE(a->lien.ouvert && b->lien.ouvert && c->lien.ouvert);
    }
};

TEST_F(DeuxPostes, StationsOfOneGroupListEachOtherUpToDateAndTheOtherGroupNever) {
    tourner({a.get(), b.get(), c.get()}, t0 + 5000);
    EXPECT_EQ(terminaux_presents(a->lien, t0 + 5000), std::vector<std::uint32_t>{0xB});
    EXPECT_EQ(terminaux_presents(b->lien, t0 + 5000), std::vector<std::uint32_t>{0xA});
    EXPECT_TRUE(terminaux_presents(c->lien, t0 + 5000).empty());
    // Charlie did receive their datagrams; it is the group, not the network, that keeps it apart.
    EXPECT_GT(c->lien.ouvert->compteurs.autre_groupe, 0u);
    // Returns whether the status changed, so the same call right after gives false.
    EXPECT_TRUE(actualiser_etat_wifi(a->lien, a->statut, t0 + 5000));
    EXPECT_FALSE(actualiser_etat_wifi(a->lien, a->statut, t0 + 5000));
    ASSERT_EQ(a->statut.wifi.terminaux.size(), 1u);
    const radio::TerminalWifi& vu = a->statut.wifi.terminaux[0];
    EXPECT_EQ(vu.noeud, 0xBu);
    EXPECT_EQ(vu.indicatif, "Bravo");
    EXPECT_EQ(vu.adresse, "127.0.0.3");
    EXPECT_EQ(vu.port, port);
    EXPECT_TRUE(vu.a_jour);
    // A shared object on B: A no longer up to date with it until they reconcile.
    b->statut.objets.recevoir(point(99, 3));
    std::size_t recus = 0;
    // Reconciling takes several exchanges (hello, summary, objects), and each turn reads only what
    // has arrived so far. The clock can stand still: what moves the exchange on is the alternation
    // of the stations.
    for (int i = 0; i < 4; ++i)
        for (Poste* p : {a.get(), b.get()}) {
            ouvrir(*p, t0 + 10'000);
            traiter_wifi_local(p->lien, p->statut, p->noeud, t0 + 10'000);
            if (p == a.get()) recus += a->statut.objets.trouver(99) != nullptr;
        }
    EXPECT_GE(recus, 1u);
    ASSERT_TRUE(a->statut.registre.contains(99));
    // The object is registered under the station it came from and not marked for broadcasting, so
    // A does not send it out as its own news.
    EXPECT_EQ(a->statut.registre.at(99).de, 0xBu);
    EXPECT_FALSE(a->statut.registre.at(99).a_diffuser);
    // Once A holds it, both digests agree again.
    actualiser_etat_wifi(a->lien, a->statut, t0 + 10'000);
    EXPECT_TRUE(a->statut.wifi.terminaux.at(0).a_jour);
}

TEST_F(DeuxPostes, DeliveryStatesAndTheSwitchHandingBackTrackedMessages) {
    tourner({a.get(), b.get()}, t0 + 5000);
    a->statut.messages.push_back(MessageRadio{.id = 1, .vers = 0xB, .genre = "texte", .texte = "x", .etat = "en-attente"});
    a->statut.messages.push_back(MessageRadio{.id = 2, .vers = 0xD, .genre = "texte", .texte = "y", .etat = "en-attente"});
    // False means that the radio has nothing to do. Here B is present, so the message leaves at
    // once and is tracked until its acknowledgement.
    EXPECT_FALSE(envoyer_par_wifi(a->lien, a->statut, true, 1, 0xB, TexteDirect{1, "x"}, t0 + 5001));
    EXPECT_EQ(a->statut.messages[0].etat, "emis");
    EXPECT_EQ(a->lien.suivis.size(), 1u);
    // False again, but for the opposite reason: D is out of reach and no radio could take over, so
    // the failure is final and written on the message.
    EXPECT_FALSE(envoyer_par_wifi(a->lien, a->statut, true, 2, 0xD, TexteDirect{2, "y"}, t0 + 5001));
    EXPECT_EQ(a->statut.messages[1].etat, "non-remis");
    EXPECT_EQ(a->statut.messages[1].erreur, "hors de portée du Wi-Fi local, et pas de module radio");
    a->lien.avec_module = true;
    a->statut.messages[1].etat = "en-attente";
    // Same message, now with a module: true hands it to the radio, and the state stays as it was
    // for the radio to settle.
    EXPECT_TRUE(envoyer_par_wifi(a->lien, a->statut, true, 2, 0xD, TexteDirect{2, "y"}, t0 + 5001));
    EXPECT_EQ(a->statut.messages[1].etat, "en-attente");

    // B received it once and acknowledged it.
    EXPECT_EQ(traiter_wifi_local(b->lien, b->statut, b->noeud, t0 + 5002).recus.size(), 1u);
    EXPECT_TRUE(b->lien.ouvert->evenements.empty());
    EXPECT_TRUE(traiter_wifi_local(a->lien, a->statut, a->noeud, t0 + 5003).change);
    EXPECT_EQ(a->statut.messages[0].etat, "remis");
    EXPECT_TRUE(a->lien.suivis.empty());

    // Broadcasts with a module: every program peer present stays on the Wi-Fi, an SOS never.
    a->statut.contacts[0xB] = Contact{.noeud = 0xB, .pelmun = true};
    a->statut.contacts[0xA] = Contact{.noeud = 0xA, .pelmun = true};
    // Every contact running the program is within reach, A's own entry not being counted, so the
    // radio is not needed for a text.
    EXPECT_FALSE(envoyer_par_wifi(a->lien, a->statut, false, 0, noeud_tous, Texte{"tous"}, t0 + 5004));
    EXPECT_TRUE(envoyer_par_wifi(a->lien, a->statut, false, 0, noeud_tous, Sos{1, {}}, t0 + 5004));
    // One such contact that is not present is enough to bring the radio back in.
    a->statut.contacts[0xE] = Contact{.noeud = 0xE, .pelmun = true};
    EXPECT_TRUE(envoyer_par_wifi(a->lien, a->statut, false, 0, noeud_tous, Texte{"tous"}, t0 + 5004));

    // The switch off: closed, error cleared, the tracked message handed back.
    a->statut.messages.push_back(MessageRadio{.id = 3, .vers = 0xB, .genre = "texte", .texte = "z", .etat = "en-attente"});
    EXPECT_FALSE(envoyer_par_wifi(a->lien, a->statut, true, 3, 0xB, TexteDirect{3, "z"}, t0 + 5004));
    a->actif = false;
    // Closing returns the sends still awaiting an acknowledgement, so the caller can pass them on.
    // Message 1 was already delivered, which leaves message 3 alone.
    const auto rendus = ouvrir_wifi_local(a->lien, t0 + 5005, a->noeud, a->nom);
    EXPECT_FALSE(a->lien.ouvert);
    EXPECT_FALSE(a->lien.erreur);
    ASSERT_EQ(rendus.size(), 1u);
    EXPECT_EQ(rendus[0].id, 3u);
    EXPECT_EQ(rendus[0].destination, 0xBu);
    EXPECT_TRUE(a->lien.suivis.empty());
    a->lien.avec_module = false;
    // With the link closed the reason differs from the one given for a terminal out of reach.
    EXPECT_FALSE(envoyer_par_wifi(a->lien, a->statut, true, 2, 0xD, Texte{"y"}, t0 + 5006));
    EXPECT_EQ(a->statut.messages[1].erreur, "Wi-Fi local hors service, et pas de module radio");
}

TEST_F(DeuxPostes, TheStationSeamCarriesReceivedMessagesToTheLoop) {
    tourner({a.get(), b.get()}, t0 + 5000);
    // The link moves into the seam together with its socket and terminals: from here on b->lien
    // must not be used, while b->statut is still passed in on each call.
    LiaisonWifiLocale liaison(std::move(b->lien), 1);
    EXPECT_TRUE(liaison.ouverte());
    EXPECT_TRUE(liaison.entendu_sur_wifi(0xA, t0 + 5000));
    // Sent without tracking, under message id 0, so no entry in A's status is needed.
    envoyer_par_wifi(a->lien, a->statut, false, 0, 0xB, TexteDirect{4, "par le seam"}, t0 + 5001);
    const poste::TourWifi tour = liaison.traiter_wifi_local(b->statut, 0xB, t0 + 5002);
    ASSERT_EQ(tour.recus.size(), 1u);
    EXPECT_EQ(tour.recus[0].de, 0xAu);
    EXPECT_TRUE(tour.recus[0].par_wifi);
    EXPECT_EQ(tour.recus[0].message, (MessageAir{TexteDirect{4, "par le seam"}}));
    EXPECT_TRUE(liaison.actualiser_terminaux_poste(b->statut, t0 + 5002));
}

TEST_F(AvecPair, PythonCryptographyOpensACapturedDatagram) {
    test::exiger_python_cryptography();
    pair.se_faire_verifier(*b, t0);
    pair.envoyer(*b, reseau::Presence{"Faux", 0, 0}, t0);
    const auto recus = pair.recus(*b);
    // The link's own hello, sent once the peer was verified. It is the captured datagram whose raw
    // bytes are opened below.
    const auto it = std::find_if(recus.begin(), recus.end(),
                                 [](const Recu& r) { return std::holds_alternative<reseau::Presence>(r.trame); });
    ASSERT_NE(it, recus.end());
    // The test's hook: the key the link seals with, derived from the group key and its instance.
    const Cle32& cle = b->lien.ouvert->cle_propre;
    test::DossierTemporaire dossier;
    // Fixes the format from outside: the 36 header bytes are authenticated but not encrypted, the
    // nonce is four zero bytes followed by header bytes 28 to 35, and the tag closes the datagram.
    // The clear text starts with the node number, low byte first. Decryption raises an error if
    // any of this differs.
    const auto script = dossier.ecrire("ouvrir.py", R"(import sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
cle = bytes.fromhex(sys.argv[1]); d = bytes.fromhex(sys.argv[2])
assert d[:4] == b"ZQW\x01"
clair = AESGCM(cle).decrypt(b"\0\0\0\0" + d[28:36], d[36:], d[:36])
print(int.from_bytes(clair[:4], "little"), clair[4:].hex())
)");
    const auto s = test::lancer(test::programme_python() + " " + script.string() + " " +
                                chiffrement::hex_majuscules(cle.octets()) + " " + chiffrement::hex_majuscules(it->brut));
    ASSERT_EQ(s.code, 0) << s.texte;
    // Nothing has changed since the hello, so the digests computed now are the ones it carried.
    const auto [e, m] = empreintes_partage_wifi(b->lien, b->statut);
    std::string attendu = std::to_string(0xB0B) + " " +
                          chiffrement::hex_majuscules(reseau::encoder_trame_wifi(reseau::Presence{"Bravo", e, m}));
    // Python prints hex in lower case, the helper in upper case.
    std::transform(attendu.begin(), attendu.end(), attendu.begin(), ::tolower);
    EXPECT_EQ(s.texte, attendu + "\n");
}

}  // namespace
}  // namespace tarvik::radio::wifi
