/*
 * Runs a station's record-keeping on fixed inputs and checks what is kept, sent or dropped. The
 * clock is a plain number passed as an argument, so deadlines and ages are tested to the
 * millisecond without waiting. The functions under test change a state the test owns (a
 * StatutPoste, a batch of pending receipts, a duplicate table), and what one call leaves there
 * decides the result of the next. The tests on bounds push entries straight into that state to
 * reach a limit, then make the call that has to trim it.
 */
#include "radio/poste/tenue_poste.h"

#include "radio/primitives.h"

#include <gtest/gtest.h>

namespace tarvik::radio::poste {
namespace {

TEST(TenuePoste, OnlyConversationKindsAreLogged) {
    // An empty genre means the message must not be logged, and texte is what the log must hold,
    // which for a status or an SOS differs from what was sent.
    struct Cas {
        MessageAir message;
        std::optional<std::string> genre;
        std::string texte;
    };
    // Coordinates are integers in ten-millionths of a degree: 450'000'000 reads back as 45 and
    // 50'000'000 as 5.
    const PositionAir p{450'000'000, 50'000'000, 0, 0, 255};
    // The seven logged kinds come first, so a row's index here is also its index in s.messages.
    // The checks after the loop rely on that order.
    const Cas cas[] = {
        {Statut{3, {}}, "statut", "Arrivé au point prévu"},
        {Sos{10, p}, "sos", "Restez sur place"},
        {Texte{"a"}, "texte", "a"},
        {TexteDirect{4, "b"}, "texte", "b"},
        {TexteGroupe{5, "c"}, "texte", "c"},
        {Question{6, "d"}, "question", "d"},
        {Reponse{6, 99, true, {1, 2}, "e"}, "reponse", "e"},
        {Position{p}, std::nullopt, ""},
        {Indicatif{"F"}, std::nullopt, ""},
        {AccuseLecture{{1}}, std::nullopt, ""},
        {AccuseReception{}, std::nullopt, ""},
    };
    StatutPoste s;
    // The last id is ahead of the clock (5'000 against 1'000), so an id taken from the clock would
    // go backwards. The first message logged must get 5'001.
    s.dernier_id = 5'000;
    std::uint64_t maintenant = 1'000;
    for (const Cas& c : cas) {
        const auto m = consigner_message_poste(s, 7, 8, c.message, "recu", 2.5f, maintenant);
        // Once this holds, the message and the expected genre are both present or both empty, so
        // skipping an empty m also protects the dereference of c.genre below.
        ASSERT_EQ(m.has_value(), c.genre.has_value()) << c.texte;
        if (!m) continue;
        EXPECT_EQ(m->genre, *c.genre);
        EXPECT_EQ(m->texte, c.texte);
        EXPECT_FALSE(m->lu);
        EXPECT_EQ(m->snr, 2.5f);
        EXPECT_EQ(s.messages.back().id, m->id);
    }
    // Ids follow the last one while the clock is behind it, then the clock.
    EXPECT_EQ(s.messages.front().id, 5'001u);
    // Index 1 is the SOS, index 3 the direct text, index 5 the question and index 6 the answer.
    // Each must carry over the extra field that its kind has.
    EXPECT_EQ(s.messages[1].position, (std::array<double, 2>{45, 5}));
    EXPECT_EQ(s.messages[3].numero, 4);
    EXPECT_EQ(s.messages[5].question, 6);
    EXPECT_EQ(s.messages[6].reponse->passages, (std::vector<std::uint32_t>{1, 2}));
    // The clock has now passed the last id, so the id is the clock itself. Sender 0 stands for the
    // station's own messages, which start out as read.
    EXPECT_EQ(consigner_message_poste(s, 0, 8, Texte{"x"}, "en-attente", {}, 9'000'000)->id, 9'000'000u);
    EXPECT_TRUE(s.messages.back().lu);
}

TEST(TenuePoste, GroupReceiptsGoOutWhenDueInBoundedMessages) {
    AccusesEnAttente a;
    // Node 1 ends up with 40 numbers (1 here, 39 from the next loop) and nodes 2 to 9 with one
    // each, 48 in all. That is enough to reach both the limit on numbers and the limit on entries.
    for (std::uint32_t emetteur = 1; emetteur <= 9; ++emetteur) marquer_message_vu(a, emetteur, 1, 0);
    for (std::uint16_t n = 2; n <= 40; ++n) marquer_message_vu(a, 1, n, 0);
    ASSERT_TRUE(a.echeance_ms);
    // One millisecond early gives nothing and must leave the batch whole, since the next call
    // still has to return all of it.
    EXPECT_TRUE(accuses_groupe_dus(a, *a.echeance_ms - 1).empty());
    const auto dus = accuses_groupe_dus(a, *a.echeance_ms);
    ASSERT_EQ(dus.size(), 3u);
    const auto& premier = std::get<AccuseReception>(dus[0]).entrees;
    ASSERT_EQ(premier.size(), 1u);  // node 1's first 32, its other 8 in the next
    EXPECT_EQ(premier[0].numeros.size(), 32u);
    const auto& second = std::get<AccuseReception>(dus[1]).entrees;
    // The limit on entries closes this message, not the one on numbers: 8 from node 1 plus one
    // from each of nodes 2 to 8 make 15 numbers in 8 entries. Node 9 is left for the third.
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second[0].noeud, 1u);
    EXPECT_EQ(second[0].numeros.size(), 8u);
    EXPECT_EQ(second[7].noeud, 8u);
    EXPECT_EQ(std::get<AccuseReception>(dus[2]).entrees, (std::vector<EntreeAccuse>{{9, {1}}}));
    // Taking the receipts empties the batch and clears its deadline, so a much later call has
    // nothing to send twice.
    EXPECT_TRUE(a.numeros.empty());
    EXPECT_FALSE(a.echeance_ms);
    EXPECT_TRUE(accuses_groupe_dus(a, 1'000'000).empty());
}

TEST(TenuePoste, GroupReceiptsHoldAtMost32NumbersInAllAndStayDecodable) {
    AccusesEnAttente a;
    // Four senders with 10 numbers each stay under the limit on entries, so the limit on numbers
    // alone forces the split: 40 numbers need two messages of at most 32.
    for (std::uint32_t emetteur = 1; emetteur <= 4; ++emetteur)
        for (std::uint16_t n = 1; n <= 10; ++n) marquer_message_vu(a, emetteur, n, 0);
    const auto dus = accuses_groupe_dus(a, *a.echeance_ms);
    ASSERT_EQ(dus.size(), 2u);
    std::size_t vus = 0;
    for (const MessageAir& m : dus) {
        std::size_t total = 0;
        for (const EntreeAccuse& e : std::get<AccuseReception>(m).entrees) total += e.numeros.size();
        EXPECT_LE(total, numeros_max_accuse);
        EXPECT_EQ(decoder_message_radio(encoder_message_radio(m)), m);
        vus += total;
    }
    // The sum shows that the split loses no number and repeats none.
    EXPECT_EQ(vus, 40u);
    // An armed batch emptied before its time is disarmed.
    AccusesEnAttente vide;
    // A deadline with no numbers behind it must be cleared even though 1'000 is well before 5'000.
    vide.echeance_ms = 5'000;
    EXPECT_TRUE(accuses_groupe_dus(vide, 1'000).empty());
    EXPECT_FALSE(vide.echeance_ms);
}

TEST(TenuePoste, AGroupReceiptNamesTheLatestOwnGroupMessageOnce) {
    // Messages 1 and 2 share number 3, which makes the number ambiguous, and the later one has to
    // win. Message 3 was received rather than sent, and message 4 went to a single node.
    std::vector<MessageRadio> m{
        {.id = 1, .vers = noeud_tous, .etat = "emis", .numero = 3},
        {.id = 2, .vers = noeud_tous, .etat = "emis", .numero = 3},
        {.id = 3, .de = 9, .vers = noeud_tous, .etat = "recu", .numero = 3},
        {.id = 4, .vers = 5, .etat = "emis", .numero = 4},
    };
    const AccuseReception a{{{42, {3, 4}}, {43, {3}}}};
    // Without a node number of its own the station cannot find its entry in the receipt, so
    // nothing is marked. As node 42 it marks message 2 for reader 9, and the same receipt again
    // reports no change.
    EXPECT_FALSE(noter_accuse_reception(m, 9, std::nullopt, a));
    EXPECT_TRUE(noter_accuse_reception(m, 9, 42, a));
    EXPECT_FALSE(noter_accuse_reception(m, 9, 42, a));
    EXPECT_TRUE(m[0].recu_par.empty());
    EXPECT_EQ(m[1].recu_par, std::vector<std::uint32_t>{9});
    EXPECT_TRUE(m[2].recu_par.empty());
    EXPECT_TRUE(m[3].recu_par.empty());
}

TEST(TenuePoste, TheTwentyNewestOwnObjectsAndNeverReceivedOnes) {
    StatutPoste s;
    EXPECT_TRUE(elements_locaux_recents(s).empty());
    // Revisions run from 2 to 50 in steps of 2. The newest twenty belong to r = 25 down to r = 6,
    // hence 50 at the front and 12 at the back.
    for (std::uint64_t r = 1; r <= 25; ++r) {
        s.objets.recevoir(ObjetPartage{100 + r, r * 2, 1, PointPartage{.nom = "p"}});
        s.registre[100 + r] = EntreeRegistre{0, 0, true};
    }
    // Received from node 9, newer than all of ours.
    s.objets.recevoir(ObjetPartage{900, 99, 9, PointPartage{.nom = "q"}});
    s.registre[900] = EntreeRegistre{0, 9, false};
    const auto recents = elements_locaux_recents(s);
    ASSERT_EQ(recents.size(), 20u);
    EXPECT_EQ(recents.front().revision, 50u);
    EXPECT_EQ(recents.back().revision, 12u);
    EXPECT_EQ(objets_propres_poste(s).size(), 20u);
}

TEST(TenuePoste, TheDuplicateFingerprintCoversSenderLengthAndEncoding) {
    const MessageAir m = TexteGroupe{5, "bonjour"};
    const Octets e = encoder_message_radio(m);
    // The hashed bytes are the sender in 4 little-endian bytes, the length of the encoding in 8,
    // then the encoding. The short text keeps that length under 256, so one byte holds it.
    Octets attendu{0x78, 0x56, 0x34, 0x12, static_cast<std::uint8_t>(e.size()), 0, 0, 0, 0, 0, 0, 0};
    attendu.insert(attendu.end(), e.begin(), e.end());
    EXPECT_EQ(empreinte_doublon(0x12345678, m), siphash13_cle_nulle(attendu));
    EXPECT_NE(empreinte_doublon(0x12345679, m), empreinte_doublon(0x12345678, m));
}

TEST(TenuePoste, ARepeatIsTheSameMessageOverTheOtherMediumWithinTenMinutes) {
    struct Cas {
        bool premier_par_wifi, second_par_wifi;
        std::uint64_t ecart_ms;
        bool doublon;
    };
    const Cas cas[] = {
        {false, true, 540'000, true},  // radio, then Wi-Fi 9 minutes later
        {false, true, 599'999, true},
        {true, false, 1, true},
        {false, true, 600'000, false},
        {false, true, 660'000, false},  // 11 minutes
        {false, false, 1, false},
        {true, true, 1, false},
    };
    // A fresh table per row keeps an entry from one case from making a duplicate in the next. The
    // first call must return false and remember the message.
    for (const Cas& c : cas) {
        TableDoublons t;
        EXPECT_FALSE(message_deja_recu(t, {}, 7, Texte{"a"}, c.premier_par_wifi, 1'000));
        EXPECT_EQ(message_deja_recu(t, {}, 7, Texte{"a"}, c.second_par_wifi, 1'000 + c.ecart_ms), c.doublon);
        // Another sender or another text is never the same message.
        EXPECT_FALSE(message_deja_recu(t, {}, 8, Texte{"a"}, !c.premier_par_wifi, 1'000 + c.ecart_ms));
    }
    // A clock gone back keeps the entry.
    TableDoublons recul;
    // The second time is 800 seconds before the first. Subtracting unsigned times would wrap to a
    // huge gap and make the entry look expired.
    EXPECT_FALSE(message_deja_recu(recul, {}, 7, Texte{"a"}, false, 900'000));
    EXPECT_TRUE(message_deja_recu(recul, {}, 7, Texte{"a"}, true, 100'000));
    // Here the table starts empty and the match comes from the message log, where sender, number
    // and text must all agree.
    const std::vector<MessageRadio> liste{
        {.de = 7, .vers = noeud_tous, .genre = "texte", .texte = "ok", .etat = "recu", .numero = 3}};
    TableDoublons t;
    EXPECT_TRUE(message_deja_recu(t, liste, 7, TexteGroupe{3, "ok"}, false, 0));
    EXPECT_FALSE(message_deja_recu(t, liste, 7, TexteGroupe{4, "ok"}, false, 0));
    EXPECT_FALSE(message_deja_recu(t, liste, 8, TexteGroupe{3, "ok"}, false, 0));
}

TEST(TenuePoste, ForgedNodesLeaveAtMostTheBoundAndTheStationsOwnStay) {
    StatutPoste s;
    s.noeud_identite = 0x10;
    s.noeud = 0x11;
    s.wifi.terminaux.push_back(TerminalWifi{.noeud = 0x12});
    for (const std::uint32_t n : {0x10u, 0x11u, 0x12u}) contact_du_noeud(s, n);
    // A station heard late stays while older ones give way.
    contact_du_noeud(s, 0x13).vu_le_ms = 5'000'000;
    // Far more nodes than the table may hold, all heard at times up to 20'999. Contact 0x13, at
    // 5'000'000, is therefore the most recent and must survive.
    for (std::uint32_t n = 0; n < 20'000; ++n) {
        Contact& c = contact_du_noeud(s, 0x1000'0000 + n);
        // The time is set after the call, so a contact has none while it is being added. The
        // returned reference must still point at a kept entry.
        c.position_le_ms = 1'000 + n;
    }
    EXPECT_LE(s.contacts.size(), contacts_max);
    EXPECT_GE(s.contacts.size(), contacts_max - contacts_max / 20) << "dropped in small batches";
    for (const std::uint32_t n : {0x10u, 0x11u, 0x12u, 0x13u}) EXPECT_TRUE(s.contacts.count(n)) << n;
    EXPECT_TRUE(s.contacts.count(0x1000'0000 + 19'999)) << "the newest is kept";
    EXPECT_FALSE(s.contacts.count(0x1000'0000)) << "the one heard longest ago is dropped";
}

TEST(TenuePoste, EachConversationKeepsItsLatestMessagesAndAllOfThemTheirBound) {
    StatutPoste s;
    std::uint64_t maintenant = 1'000;
    // One station floods; the household's group conversation keeps its own.
    consigner_message_poste(s, 0, noeud_tous, Texte{"au groupe"}, "en-attente", {}, maintenant);
    // These are pushed directly, past the trimming, so the conversation is exactly full when the
    // flood of 50 begins.
    for (std::size_t i = 0; i < messages_par_conversation_max; ++i)
        s.messages.push_back(MessageRadio{.id = ++maintenant, .de = 9, .vers = 1, .texte = "ancien", .etat = "recu"});
    for (std::size_t i = 0; i < 50; ++i)
        consigner_message_poste(s, 9, 1, TexteDirect{1, std::to_string(i)}, "recu", {}, ++maintenant);
    EXPECT_EQ(s.messages.size(), messages_par_conversation_max + 1);
    EXPECT_EQ(s.messages.front().texte, "au groupe");
    EXPECT_EQ(s.messages.back().texte, "49");
    // With the group message at index 0, the 50 new texts push out the 50 oldest. The surviving
    // old ones end at index bound - 50, and text "0" follows right after.
    EXPECT_EQ(s.messages[messages_par_conversation_max - 50].texte, "ancien");
    EXPECT_EQ(s.messages[messages_par_conversation_max - 49].texte, "0") << "the flood's oldest went";

    // Many senders: all conversations together stay within their bound.
    for (std::uint32_t de = 100; s.messages.size() < messages_max; ++de)
        for (std::size_t i = 0; i < messages_par_conversation_max / 2; ++i)
            s.messages.push_back(MessageRadio{.id = ++maintenant, .de = de, .vers = 1, .etat = "recu"});
    consigner_message_poste(s, 7, 1, TexteDirect{1, "dernier"}, "recu", {}, ++maintenant);
    EXPECT_EQ(s.messages.size(), messages_max);
    EXPECT_EQ(s.messages.back().texte, "dernier");
    EXPECT_EQ(s.messages.front().texte, "ancien") << "the oldest of all went";

    // Loaded files past the bounds are cut the same way.
    StatutPoste charge;
    for (std::uint64_t i = 0; i < messages_par_conversation_max + 3; ++i)
        charge.messages.push_back(MessageRadio{.id = i + 1, .de = 4, .vers = 1, .etat = "recu"});
    // Times grow with the key, so the seven contacts to drop are 100 to 106 and the map then
    // begins at 107. Three surplus messages go the same way, leaving id 4 first.
    for (std::uint32_t n = 0; n < contacts_max + 7; ++n) charge.contacts[n + 100].vu_le_ms = n;
    borner_statut_poste(charge);
    EXPECT_EQ(charge.messages.size(), messages_par_conversation_max);
    EXPECT_EQ(charge.messages.front().id, 4u);
    EXPECT_EQ(charge.contacts.size(), contacts_max);
    EXPECT_EQ(charge.contacts.begin()->first, 107u);
}

}  // namespace
}  // namespace tarvik::radio::poste
