/*
 * Checks how queued Wi-Fi events change a station's status, without opening a socket. Events are
 * placed in the open link's queue, appliquer_evenements_wifi consumes them, and the tests then
 * look at the status, the link's own records and the returned result. Status and link last for a
 * whole test, so a second batch meets what the first one left, while the result starts fresh on
 * each call. The erasure time read from effacement.json is tested alone, then through a history
 * merge that obeys it.
 */
#include "radio/wifi/evenements_wifi.h"

#include <gtest/gtest.h>

#include "radio/poste/tenue_poste.h"
#include "radio/wifi/liaison_locale.h"
#include "tests/kit/kit.h"
#include "tests/radio/wifi/essai_wifi.h"

namespace tarvik::radio::wifi {
namespace {

// Milliseconds. Far above the small ids and times used below, so an id taken from the clock is
// easily told from one that follows the last id.
constexpr std::uint64_t maintenant = 10'000'000'000;
constexpr std::uint32_t propre = 0xB0B, pair = 0xFA1;

// A link open in memory only: the events are queued by hand.
struct Evenements : ::testing::Test {
    LienWifi lien;
    StatutPoste statut;
    test::DossierTemporaire dossier;

    void SetUp() override {
        // Gives the link its open state directly: the events need the queue and the node number,
        // not a socket. dossier_radio is the folder in which the merge looks for effacement.json.
        lien.ouvert.emplace();
        lien.ouvert->noeud = propre;
        lien.dossier_radio = dossier.chemin();
    }
    // Replaces the queue, applies it once and checks that it was drained, so no event can be
    // applied a second time by a later call.
    ResultatTourWifi appliquer(std::vector<EvenementWifi> evenements) {
        lien.ouvert->evenements = std::move(evenements);
        ResultatTourWifi r;
        appliquer_evenements_wifi(lien, statut, propre, maintenant, r);
        EXPECT_TRUE(lien.ouvert->evenements.empty());
        return r;
    }
    // The reference points into statut.messages: take it again after any call that may add
    // messages.
    MessageRadio& message(std::uint64_t id) {
        for (MessageRadio& m : statut.messages)
            if (m.id == id) return m;
        throw std::runtime_error("pas de message " + std::to_string(id));
    }
    // Wraps the entries in one history event coming from pair and returns a copy of all messages
    // held afterwards, old ones included.
    std::vector<MessageRadio> fusion(std::vector<MessageDate> entrees) {
        appliquer({MessagesRecusWifi{pair, std::move(entrees)}});
        return statut.messages;
    }
};

TEST_F(Evenements, AcknowledgementsAndFailuresSettleTrackedMessages) {
    statut.messages = {{.id = 1, .vers = pair, .etat = "lu"},
                       {.id = 2, .vers = pair, .etat = "emis", .erreur = "ancienne"},
                       {.id = 3, .vers = pair, .etat = "emis"},
                       {.id = 4, .vers = pair, .etat = "emis"}};
    // The key is the acknowledgement id, the first field the message id: 10 leads to message 1, 20
    // to message 2, and so on.
    for (std::uint32_t a = 1; a <= 4; ++a) lien.suivis[a * 10] = EnvoiSuivi{a, pair, TexteDirect{1, "x"}};
    // Id 99 is tracked nowhere and must pass without effect. Message 1 is already "lu", which a
    // late delivery must not take back to "remis"; message 2 also loses its old error.
    auto r = appliquer({RemisWifi{10}, RemisWifi{20}, RemisWifi{99}, NonRemisWifi{30}});
    EXPECT_TRUE(r.change);
    EXPECT_EQ(message(1).etat, "lu");
    EXPECT_EQ(message(2).etat, "remis");
    EXPECT_FALSE(message(2).erreur);
    EXPECT_EQ(message(3).etat, "non-remis");
    EXPECT_EQ(message(3).erreur, "le terminal ne répond plus sur le Wi-Fi");
    EXPECT_TRUE(r.pour_radio.empty());
    // With a module the radio takes over and the state is left to it.
    lien.avec_module = true;
    // The first failure removes the tracking entry for 40, so the second finds nothing and the
    // message reaches the radio once, not twice.
    r = appliquer({NonRemisWifi{40}, NonRemisWifi{40}});
    ASSERT_EQ(r.pour_radio.size(), 1u);
    EXPECT_EQ(r.pour_radio[0].id, 4u);
    EXPECT_EQ(message(4).etat, "emis");
    EXPECT_TRUE(lien.suivis.empty());
}

TEST_F(Evenements, TerminalsAndPositionsUpdateContacts) {
    const std::string long_nom(50, 'k');
    // Names are trimmed, then cut: 50 letters become 40 and an ellipsis. A name of spaces alone
    // leaves nothing, so the node number in eight hex digits stands in for it.
    appliquer({NouveauTerminalWifi{1, "  Kilo  "}, NouveauTerminalWifi{2, long_nom}, NouveauTerminalWifi{3, "   "}});
    EXPECT_EQ(statut.contacts.at(1).indicatif, "Kilo");
    EXPECT_TRUE(statut.contacts.at(1).pelmun);
    EXPECT_EQ(statut.contacts.at(1).vu_le_ms, maintenant);
    EXPECT_EQ(statut.contacts.at(2).indicatif, std::string(40, 'k') + "…");
    EXPECT_EQ(statut.contacts.at(3).indicatif, "!00000003");

    statut.contacts[4] = Contact{.noeud = 4, .indicatif = "!00000004", .position_le_ms = 500};
    // A position may be dated up to 60 000 ms ahead of the local clock: node 6 sits on the limit
    // and is taken, node 5 is one millisecond over and does not even get a contact.
    const auto r = appliquer({PositionsRecuesWifi{
        pair,
        {{1, "Autre nom", 450'000'000, -12'500'000, 100},  // named by its own hello: not renamed
         {4, " Lima ", 1, 1, 400},                          // older than its position: not moved
         {propre, "Moi", 1, 1, 100},                        // the own node
         {5, "Futur", 1, 1, maintenant + 60'001},
         {6, "Mike", 1, 1, maintenant + 60'000}}}});
    EXPECT_TRUE(r.change);
    EXPECT_EQ(statut.contacts.at(1).indicatif, "Kilo");
    // Positions travel as whole ten-millionths of a degree: 450 000 000 becomes 45.0 and -12 500
    // 000 becomes -1.25.
    EXPECT_EQ(statut.contacts.at(1).position, (std::array{45.0, -1.25}));
    EXPECT_EQ(statut.contacts.at(1).position_le_ms, 100u);
    EXPECT_EQ(statut.contacts.at(4).indicatif, "Lima");
    EXPECT_EQ(statut.contacts.at(4).position_le_ms, 500u);
    EXPECT_TRUE(statut.contacts.at(4).pelmun);
    EXPECT_FALSE(statut.contacts.contains(propre));
    EXPECT_FALSE(statut.contacts.contains(5));
    EXPECT_EQ(statut.contacts.at(6).indicatif, "Mike");
}

TEST_F(Evenements, SharedObjectsEnterTheStoreWithTheirSender) {
    const ObjetPartage o{77, 3, 9, PointPartage{.latitude = 1, .longitude = 2, .nom = "p"}};
    appliquer({ObjetsRecusWifi{pair, {o}}});
    ASSERT_TRUE(statut.objets.trouver(77));
    // The register names the node that handed the object over, not the 9 carried inside the
    // object.
    EXPECT_EQ(statut.registre.at(77).de, pair);
    EXPECT_EQ(statut.registre.at(77).le_ms, maintenant);
    EXPECT_FALSE(statut.registre.at(77).a_diffuser);
    // The same version again from another node is refused: its origin stays.
    appliquer({ObjetsRecusWifi{0xC0C, {o}}});
    EXPECT_EQ(statut.registre.at(77).de, pair);
}

TEST_F(Evenements, ReceivedMessagesGoToTheLoopInOrder) {
    // The delivery notice between the two messages matches no tracked send, so it changes nothing
    // and does not disturb their order.
    const auto r = appliquer({MessageRecuWifi{pair, noeud_tous, Texte{"a"}}, RemisWifi{5},
                              MessageRecuWifi{pair, propre, Texte{"b"}}});
    ASSERT_EQ(r.recus.size(), 2u);
    EXPECT_EQ(r.recus[1].message, (MessageAir{Texte{"b"}}));
    EXPECT_FALSE(r.change);
}

TEST(Effacement, OnlyOneUnsignedLeMsCounts) {
    // A repeated key, a negative number, a string, an array or a cut-off text all give 0. In the
    // last case the nested 3 is ignored and the top-level 4 counts.
    const std::pair<const char*, std::uint64_t> cas[] = {
        {R"({"le_ms":1234})", 1234},   {R"({"le_ms":5,"le_ms":6})", 0}, {"{}", 0},
        {R"({"le_ms":-1})", 0},        {R"({"le_ms":"5"})", 0},         {"[1234]", 0},
        {R"({"le_ms":12)", 0},         {"", 0},                         {R"({"x":{"le_ms":3},"le_ms":4})", 4},
    };
    for (const auto& [texte, attendu] : cas) {
        test::DossierTemporaire d;
        d.ecrire("effacement.json", texte);
        EXPECT_EQ(lire_effacement(d.chemin()), attendu) << texte;
    }
    // A folder without the file, and an empty path, give 0 as well.
    test::DossierTemporaire vide;
    EXPECT_EQ(lire_effacement(vide.chemin()), 0u);
    EXPECT_EQ(lire_effacement({}), 0u);
}

TEST_F(Evenements, HistoryMergeSkipsErasedFutureAnonymousAndHeldEntries) {
    // The limit itself counts as erased: the entry at 5000 is refused, the one at 5001 enters.
    dossier.ecrire("effacement.json", R"({"le_ms":5000})");
    statut.messages = {{.id = 1, .le_ms = 6000, .de = 0, .vers = noeud_tous, .genre = "texte", .texte = "déjà",
                        .etat = "emis", .numero = 1},
                       {.id = 2, .le_ms = 9000, .de = 7, .vers = noeud_tous, .genre = "texte", .texte = "tenu",
                        .etat = "recu"}};
    statut.dernier_id = 2;
    // Three of the ten entries enter: "après", "tout juste" and "de moi". A copy need not carry
    // the same time to be recognised: 9500 and 9600 both match the "tenu" held at 9000.
    const auto m = fusion({{pair, 5000, Texte{"au trait"}},
                           {pair, 5001, Texte{"après"}},
                           {0, 7000, Texte{"sans noeud"}},
                           {pair, maintenant + 60'001, Texte{"futur"}},
                           {pair, maintenant + 60'000, Texte{"tout juste"}},
                           {pair, 7000, AccuseReception{{{propre, {1}}}}},
                           {propre, 6100, TexteGroupe{1, "déjà"}},  // own, held under node 0
                           {7, 9500, Texte{"tenu"}},
                           {7, 9600, Texte{"tenu"}},  // twice in one list
                           {propre, 8000, Texte{"de moi"}}});
    std::vector<std::string> textes;
    for (const MessageRadio& x : m) textes.push_back(x.texte);
    // The result is in time order, not arrival order, with the two held messages sorted among the
    // new ones.
    EXPECT_EQ(textes, (std::vector<std::string>{"après", "déjà", "de moi", "tenu", "tout juste"}));
    // An own message coming back through a peer is stored as sent and already read, so it does not
    // show up as new.
    const MessageRadio& moi = m[2];
    EXPECT_EQ(moi.etat, "emis");
    EXPECT_TRUE(moi.lu);
    EXPECT_EQ(moi.de, propre);
    const MessageRadio& apres = m[0];
    EXPECT_EQ(apres.etat, "recu");
    EXPECT_FALSE(apres.lu);
    EXPECT_EQ(apres.vers, noeud_tous);
    EXPECT_TRUE(apres.recu_par.empty());
    EXPECT_EQ(apres.id, maintenant);  // the clock is ahead of the last id
    // Three new messages take maintenant, maintenant + 1 and maintenant + 2.
    EXPECT_EQ(statut.dernier_id, maintenant + 2);
    EXPECT_TRUE(statut.contacts.at(pair).pelmun);
}

TEST_F(Evenements, EqualStatusesHoursApartBothStayAndReceiptsGoToPresentTerminals) {
    const std::uint64_t heure = 3'600'000;
    // Makes pair a present terminal. 0xC0C gets no entry, so no direct receipt is owed to it.
    lien.ouvert->terminaux[pair].vu_ms = maintenant - 1000;
    // Equal statuses three hours apart are two events; one second apart they are one. Five entries
    // thus give two statuses and two texts.
    const auto m = fusion({{pair, 1 * heure, Statut{1, {}}},
                           {pair, 4 * heure, Statut{1, {}}},
                           {pair, 4 * heure + 1000, Statut{1, {}}},  // the same one by another road
                           {pair, 5 * heure, TexteGroupe{9, "à tous"}},
                           {0xC0C, 5 * heure, TexteGroupe{3, "absent"}}});
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].genre, "statut");
    EXPECT_EQ(m[1].genre, "statut");
    EXPECT_EQ(m[2].numero, 9);
    EXPECT_EQ(lien.accuses_a_envoyer.numeros.at(pair), std::vector<std::uint16_t>{9});
    EXPECT_FALSE(lien.accuses_a_envoyer.numeros.contains(0xC0C));
    EXPECT_TRUE(lien.accuses_a_envoyer.echeance_ms);
    // The same history again adds nothing, also for an SOS whose position
    // carries an altitude, a time and a battery level the record drops.
    EXPECT_FALSE(appliquer({MessagesRecusWifi{pair, {{pair, 4 * heure, Statut{1, {}}}}}}).change);
    const MessageDate sos{pair, 6 * heure, Sos{7, PositionAir{481'234'567, -41'234'567, 120, 1'700'000'000, 80}}};
    // The first pass adds the SOS, the fifth message; the second must compare it in the reduced
    // form that was stored, or it would be added again.
    EXPECT_TRUE(appliquer({MessagesRecusWifi{pair, {sos}}}).change);
    EXPECT_FALSE(appliquer({MessagesRecusWifi{pair, {sos}}}).change);
    EXPECT_EQ(statut.messages.size(), 5u);
}

TEST_F(Evenements, ReceiptsForPresentTerminalsGoDirectAndTheRestOnlyWithAModule) {
    lien.ouvert->terminaux[pair].vu_ms = maintenant;
    // This receipt is owed to a node that is not a terminal, so the direct sending must leave it
    // in place.
    marquer_message_vu(lien.accuses_a_envoyer, 0xC0C, 2, maintenant);
    for (std::uint16_t n = 1; n <= 40; ++n) marquer_message_vu(lien.accuses_a_envoyer, pair, n, maintenant);
    // No socket here: sending to the terminal fails quietly, its numbers leave anyway.
    envoyer_accuses_directs(lien, maintenant);
    EXPECT_FALSE(lien.accuses_a_envoyer.numeros.contains(pair));
    EXPECT_TRUE(lien.accuses_a_envoyer.numeros.contains(0xC0C));
}

}  // namespace
}  // namespace tarvik::radio::wifi
