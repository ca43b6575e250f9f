/*
 * Checks how a message is cut into radio payloads and joined again. A payload starts with version
 * byte 1 and a form byte: 0 for a whole message, 1 for a part, which then carries a two-byte id,
 * its index and the number of parts. Payloads built by fragmenter_message, entete_morceau or by
 * hand go to reassembler_morceau with a sender and a time. EtatReassemblage keeps the unfinished
 * messages between calls, so the tests look at what it holds as well as at what comes back. Time
 * is an argument, and old partial messages are dropped only when a payload arrives.
 */
#include "radio/fragments.h"

#include "moteur/commun/erreur.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvik::radio {
namespace {

// A message whose bytes differ from part to part, so a slice out of place shows.
Octets message_de(std::size_t taille) {
    Octets m(taille);
    // From one part to the next, the byte at the same place grows by 227 * 7 + 1 = 1590, which is
    // 54 modulo 256. No two of the 32 possible parts therefore start with the same byte.
    for (std::size_t i = 0; i < taille; ++i) m[i] = static_cast<std::uint8_t>(i * 7 + i / 227);
    return m;
}

TEST(FragmenterMessage, AMessageShorterThan232BytesGoesWholeBehindTwoBytes) {
    // The empty message and 231 bytes, the longest that is not split, are the two ends of this
    // form.
    for (std::size_t taille : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{231}}) {
        const Octets message = message_de(taille);
        const auto charges = fragmenter_message(message, 0x1234);
        ASSERT_EQ(charges.size(), 1u) << taille;
        Octets attendu{0x01, 0x00};
        attendu.insert(attendu.end(), message.begin(), message.end());
        EXPECT_EQ(charges[0], attendu) << taille;
    }
    // 231 bytes behind a 2-byte header give 233, the same size as a full part of 227 bytes behind
    // its 6-byte header.
    EXPECT_EQ(fragmenter_message(message_de(231), 0).front().size(), 233u);
}

TEST(FragmenterMessage, FromTwoHundredThirtyTwoBytesPartsOf227InOrderWithTheirHeaders) {
    struct Cas {
        std::size_t taille;
        std::vector<std::size_t> tranches;
    };
    // 232 is the first size that is split. 454 fills two parts exactly and must not produce an
    // empty third, 455 leaves a single byte for the third, and 7264 is 32 full parts.
    const Cas cas[] = {
        {232, {227, 5}},
        {454, {227, 227}},
        {455, {227, 227, 1}},
        {7264, std::vector<std::size_t>(32, 227)},
    };
    // The two bytes of 0x1234 differ, so writing them in the wrong order would show. 0xFFFF and 0
    // are the ends of the range and are valid ids like the others.
    for (const std::uint16_t id : {std::uint16_t{0x1234}, std::uint16_t{0xFFFF}, std::uint16_t{0}}) {
        for (const Cas& c : cas) {
            const Octets message = message_de(c.taille);
            const auto charges = fragmenter_message(message, id);
            ASSERT_EQ(charges.size(), c.tranches.size()) << c.taille;
            Octets rejoint;
            for (std::size_t i = 0; i < charges.size(); ++i) {
                const Octets& p = charges[i];
                // A fatal check, because the slices taken below at p.begin() + 6 need at least six
                // bytes.
                ASSERT_EQ(p.size(), 6 + c.tranches[i]) << c.taille << " part " << i;
                const Octets entete{0x01, 0x01, static_cast<std::uint8_t>(id >> 8),
                                    static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(i),
                                    static_cast<std::uint8_t>(charges.size())};
                EXPECT_EQ(Octets(p.begin(), p.begin() + 6), entete) << c.taille << " part " << i;
                rejoint.insert(rejoint.end(), p.begin() + 6, p.end());
            }
            EXPECT_EQ(rejoint, message) << c.taille;
        }
    }
}

TEST(FragmenterMessage, PastThirtyTwoFullPartsTheMessageIsRefusedWithItsPartCount) {
    struct Cas {
        std::size_t taille;
        const char* attendu;
    };
    // The part count in the error is rounded up: 7265 bytes need 33 parts, 7491 is exactly 33 *
    // 227, and one byte more makes 34.
    const Cas cas[] = {
        {7265, "message de 7265 octets trop long pour la radio (33 morceaux)"},
        {7491, "message de 7491 octets trop long pour la radio (33 morceaux)"},
        {7492, "message de 7492 octets trop long pour la radio (34 morceaux)"},
    };
    for (const Cas& c : cas) {
        try {
            fragmenter_message(message_de(c.taille), 1);
            ADD_FAILURE() << c.taille << " bytes accepted";
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(), c.attendu);
        }
    }
}

TEST(EnteteMorceau, SixBytesOfHeaderThenTheSliceAsItIs) {
    // The id goes out high byte first, followed by the index and the count. An empty slice leaves
    // the bare header.
    EXPECT_EQ(entete_morceau(0xABCD, 3, 7, {}), (Octets{0x01, 0x01, 0xAB, 0xCD, 3, 7}));
    const Octets tranche{0x00, 0xFF, 0x10};
    EXPECT_EQ(entete_morceau(0x0102, 0, 1, tranche), (Octets{0x01, 0x01, 0x01, 0x02, 0, 1, 0x00, 0xFF, 0x10}));
}

// What one reception gave, as text: the message in hex, "-" for nothing yet,
// or the refusal.
std::string recevoir(EtatReassemblage& etat, std::uint32_t emetteur, const Octets& charge, std::uint64_t maintenant) {
    try {
        const std::optional<Octets> message = reassembler_morceau(etat, emetteur, charge, maintenant);
        if (!message) return "-";
        // Bytes are written in decimal, each followed by a comma: 11 and 7 give "message:11,7,".
        // An empty message gives "message:", which stays distinct from the "-" of an unfinished
        // one.
        std::string h = "message:";
        for (std::uint8_t b : *message) h += std::to_string(b) + ",";
        return h;
    } catch (const Erreur& e) {
        return e.what();
    }
}

// Must write the same format as recevoir, since the two strings are compared.
std::string texte_message(const Octets& m) {
    std::string h = "message:";
    for (std::uint8_t b : m) h += std::to_string(b) + ",";
    return h;
}

TEST(ReassemblerMorceau, PartsInAnyOrderGiveTheMessageOnceOnTheLastOne) {
    // 671 bytes make parts of 227, 227 and 217. The short last part is received first below, so
    // its place has to come from its index.
    const Octets message = message_de(3 * 227 - 10);
    const auto charges = fragmenter_message(message, 0x1234);
    ASSERT_EQ(charges.size(), 3u);
    EtatReassemblage etat;
    EXPECT_EQ(recevoir(etat, 7, charges[2], 1000), "-");
    EXPECT_EQ(recevoir(etat, 7, charges[0], 1001), "-");
    EXPECT_EQ(recevoir(etat, 7, charges[0], 1002), "-") << "a repeated part is stored once";
    EXPECT_EQ(etat.partiels.size(), 1u);
    EXPECT_EQ(recevoir(etat, 7, charges[1], 1003), texte_message(message));
    EXPECT_TRUE(etat.partiels.empty());
    // Every size from the split threshold to the largest message comes back whole.
    for (std::size_t taille : {std::size_t{232}, std::size_t{454}, std::size_t{455}, longueur_message_max}) {
        const Octets m = message_de(taille);
        std::optional<Octets> rejoint;
        for (const Octets& c : fragmenter_message(m, 9)) {
            // Checked before each reception, so a message returned ahead of its last part fails.
            // The same sender and id serve for each size, which works because a completed message
            // leaves the state.
            ASSERT_FALSE(rejoint) << taille;
            rejoint = reassembler_morceau(etat, 1, c, 0);
        }
        EXPECT_EQ(rejoint, m) << taille;
    }
}

TEST(ReassemblerMorceau, ARepeatedPartOverwritesItsSlot) {
    EtatReassemblage etat;
    EXPECT_EQ(recevoir(etat, 1, entete_morceau(5, 0, 2, Octets{1, 1}), 0), "-");
    // The second copy of part 0 replaces {1, 1} with {2} and does not count as the missing part,
    // so the message is still unfinished and finally holds the single byte 2.
    EXPECT_EQ(recevoir(etat, 1, entete_morceau(5, 0, 2, Octets{2}), 0), "-");
    EXPECT_EQ(recevoir(etat, 1, entete_morceau(5, 1, 2, {}), 0), "message:2,") << "a 6-byte part is an empty slice";
}

TEST(ReassemblerMorceau, TwoSendersWithOneIdAreJoinedApart) {
    EtatReassemblage etat;
    // Unfinished messages are kept by sender and id together, so the equal ids do not mix. Sender
    // 20 completes first while the part from sender 10 stays in place.
    EXPECT_EQ(recevoir(etat, 10, entete_morceau(0x1234, 0, 2, Octets{10}), 0), "-");
    EXPECT_EQ(recevoir(etat, 20, entete_morceau(0x1234, 1, 2, Octets{21}), 0), "-");
    EXPECT_EQ(recevoir(etat, 20, entete_morceau(0x1234, 0, 2, Octets{20}), 0), "message:20,21,");
    EXPECT_EQ(recevoir(etat, 10, entete_morceau(0x1234, 1, 2, Octets{11}), 0), "message:10,11,");
}

TEST(ReassemblerMorceau, RefusalsInTheirOrderAndTheWholeForm) {
    struct Cas {
        Octets charge;
        const char* attendu;
    };
    // 234 bytes, one more than the largest payload. The part below reaches the same size with a
    // 6-byte header and a slice of 228.
    Octets trop_long{0x01, 0x00};
    trop_long.resize(234, 0x41);
    Octets morceau_trop_long = entete_morceau(1, 0, 2, Octets(228, 0x41));
    Octets version_longue(300, 0x02);
    // The version is judged before the length and the form: a lone 0x02 and 300 bytes of 0x02 both
    // give the version error, while a lone 0x01 is too short. Indexes count from 0, so 3/3 is out
    // of range, and the count must lie between 1 and 32.
    const Cas cas[] = {
        {{}, "charge radio invalide"},
        {{0x01}, "charge radio invalide"},
        {{0x02}, "format radio version 2 non pris en charge"},
        {{0x00, 0x00, 0x41}, "format radio version 0 non pris en charge"},
        {{0xFF, 0x01}, "format radio version 255 non pris en charge"},
        {version_longue, "format radio version 2 non pris en charge"},
        {{0x01, 0x00}, "message:"},
        {{0x01, 0x00, 0x0B, 0x07}, "message:11,7,"},
        {{0x01, 0x02, 0, 1, 0, 1}, "charge radio invalide"},
        {{0x01, 0x01, 0, 1, 0}, "charge radio invalide"},
        {{0x01, 0x01, 0, 1, 3, 3}, "morceau 3/3 invalide"},
        {{0x01, 0x01, 0, 1, 0, 33}, "morceau 0/33 invalide"},
        {{0x01, 0x01, 0, 1, 0, 0}, "morceau 0/0 invalide"},
        {{0x01, 0x01, 0, 1, 255, 32}, "morceau 255/32 invalide"},
        {trop_long, "charge radio invalide"},
        {morceau_trop_long, "charge radio invalide"},
    };
    for (const Cas& c : cas) {
        EtatReassemblage etat;
        EXPECT_EQ(recevoir(etat, 1, c.charge, 0), c.attendu) << c.charge.size() << " bytes";
        // Neither a refused payload nor a whole message leaves a partial entry behind.
        EXPECT_TRUE(etat.partiels.empty());
    }
    // The largest payloads a sender makes are taken.
    EtatReassemblage etat;
    EXPECT_EQ(recevoir(etat, 1, fragmenter_message(message_de(231), 0)[0], 0), texte_message(message_de(231)));
    EXPECT_EQ(recevoir(etat, 1, entete_morceau(1, 0, 2, Octets(227, 0x41)), 0), "-");
}

TEST(ReassemblerMorceau, ACountThatDisagreesIsRefusedAndTheStoredPartsStay) {
    EtatReassemblage etat;
    EXPECT_EQ(recevoir(etat, 1, entete_morceau(7, 0, 3, Octets{1}), 0), "-");
    // The first part received fixed the count at 3. The part claiming 4 is refused without closing
    // the message, which still completes from the parts that agree.
    EXPECT_EQ(recevoir(etat, 1, entete_morceau(7, 1, 4, Octets{2}), 0), "nombre de morceaux incohérent");
    EXPECT_EQ(recevoir(etat, 1, entete_morceau(7, 3, 3, Octets{2}), 0), "morceau 3/3 invalide");
    EXPECT_EQ(recevoir(etat, 1, Octets{0x02}, 0), "format radio version 2 non pris en charge");
    EXPECT_EQ(recevoir(etat, 1, entete_morceau(7, 1, 3, Octets{2}), 0), "-");
    EXPECT_EQ(recevoir(etat, 1, entete_morceau(7, 2, 3, Octets{3}), 0), "message:1,2,3,");
}

TEST(ReassemblerMorceau, ExpiryAtTenMinutesChecksOnlyAtAReception) {
    const auto premier = entete_morceau(3, 0, 2, Octets{1});
    const auto second = entete_morceau(3, 1, 2, Octets{2});
    struct Cas {
        std::uint64_t arrivee, maintenant;
        const char* attendu;
    };
    // The limit is 600,000 ms: at an age of 599,999 the second part still joins the first, and at
    // 600,000 the first is already gone.
    const Cas cas[] = {
        {1'000'000, 1'599'999, "message:1,2,"},
        {1'000'000, 1'600'000, "-"},  // dropped first: the part starts a new message
        {1'000'000, 5'000'000, "-"},
        {1'000'000, 10, "message:1,2,"},  // a clock gone back: age 0
    };
    for (const Cas& c : cas) {
        EtatReassemblage etat;
        EXPECT_EQ(recevoir(etat, 1, premier, c.arrivee), "-");
        EXPECT_EQ(recevoir(etat, 1, second, c.maintenant), c.attendu) << c.maintenant;
    }
    // A refused payload still expires the old ones; a whole message as well.
    EtatReassemblage etat;
    recevoir(etat, 1, premier, 0);
    recevoir(etat, 2, premier, 500'000);
    // At 600,000 the part from sender 1 has reached the limit while the one from sender 2 is
    // 100,000 ms old, so only the latter stays. It reaches the limit in turn at 1,100,000.
    EXPECT_EQ(recevoir(etat, 9, Octets{}, 600'000), "charge radio invalide");
    ASSERT_EQ(etat.partiels.size(), 1u);
    EXPECT_EQ(etat.partiels.begin()->first.first, 2u);
    EXPECT_EQ(recevoir(etat, 9, Octets{0x01, 0x00}, 1'100'000), "message:");
    EXPECT_TRUE(etat.partiels.empty());
}

TEST(ReassemblerMorceau, OpenPartialMessagesStayWithinTheirBoundsOldestDroppedFirst) {
    // One sender opening 70,000 ids in ten minutes keeps only its latest few.
    EtatReassemblage etat;
    const Octets tranche(octets_par_morceau, 0xAB);
    // i is both the id and the time, so the run spans 70 seconds and nothing expires: the bound on
    // each sender does the dropping. The ids pass 65,535 and wrap, so the last one is 69,999 -
    // 65,536 = 4,463.
    for (std::uint32_t i = 0; i < 70'000; ++i)
        recevoir(etat, 7, entete_morceau(static_cast<std::uint16_t>(i), 0, 2, tranche), i);
    EXPECT_EQ(etat.partiels.size(), partiels_par_emetteur_max);
    // begin() has the smallest key, here the oldest of the ids kept, since the last few follow one
    // another without wrapping.
    EXPECT_EQ(etat.partiels.begin()->first.second, static_cast<std::uint16_t>(70'000 - partiels_par_emetteur_max))
        << "the newest ids are the ones kept";
    // The latest one still completes.
    EXPECT_EQ(recevoir(etat, 7, entete_morceau(static_cast<std::uint16_t>(69'999), 1, 2, Octets{1}), 70'000).substr(0, 8),
              "message:");

    // Many senders: the count in all and the bytes held stay bounded.
    EtatReassemblage tous;
    // Each sender gives parts 0, 10, 20 and 30 of 32, so no message completes and each would hold
    // 908 bytes. Unbounded, 2,000 senders would hold 1,816,000 bytes.
    for (std::uint32_t emetteur = 1; emetteur <= 2'000; ++emetteur)
        for (std::uint8_t index = 0; index < 31; index += 10)
            recevoir(tous, emetteur, entete_morceau(1, index, 32, tranche), emetteur);
    EXPECT_LE(tous.partiels.size(), partiels_max);
    // Counted again slot by slot, with empty slots as 0, to check that the running total in the
    // state still matches the parts held after so many drops.
    std::size_t octets = 0;
    for (const auto& [cle, partiel] : tous.partiels)
        for (const auto& m : partiel.morceaux) octets += m ? m->size() : 0;
    EXPECT_EQ(octets, tous.octets);
    EXPECT_LE(octets, octets_partiels_max);
    EXPECT_TRUE(tous.partiels.count({2'000, 1})) << "the latest sender's message is kept";
    EXPECT_FALSE(tous.partiels.count({1, 1}));
}

}  // namespace
}  // namespace tarvik::radio
