#include "radio/fragments.h"

#include "moteur/commun/erreur.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::radio {
namespace {

// A message whose bytes differ from part to part, so a slice out of place shows.
Octets message_de(std::size_t taille) {
    Octets m(taille);
    for (std::size_t i = 0; i < taille; ++i) m[i] = static_cast<std::uint8_t>(i * 7 + i / 227);
    return m;
}

TEST(FragmenterMessage, AMessageShorterThan232BytesGoesWholeBehindTwoBytes) {
    for (std::size_t taille : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{231}}) {
        const Octets message = message_de(taille);
        const auto charges = fragmenter_message(message, 0x1234);
        ASSERT_EQ(charges.size(), 1u) << taille;
        Octets attendu{0x01, 0x00};
        attendu.insert(attendu.end(), message.begin(), message.end());
        EXPECT_EQ(charges[0], attendu) << taille;
    }
    EXPECT_EQ(fragmenter_message(message_de(231), 0).front().size(), 233u);
}

TEST(FragmenterMessage, FromTwoHundredThirtyTwoBytesPartsOf227InOrderWithTheirHeaders) {
    struct Cas {
        std::size_t taille;
        std::vector<std::size_t> tranches;
    };
    const Cas cas[] = {
        {232, {227, 5}},
        {454, {227, 227}},
        {455, {227, 227, 1}},
        {7264, std::vector<std::size_t>(32, 227)},
    };
    for (const std::uint16_t id : {std::uint16_t{0x1234}, std::uint16_t{0xFFFF}, std::uint16_t{0}}) {
        for (const Cas& c : cas) {
            const Octets message = message_de(c.taille);
            const auto charges = fragmenter_message(message, id);
            ASSERT_EQ(charges.size(), c.tranches.size()) << c.taille;
            Octets rejoint;
            for (std::size_t i = 0; i < charges.size(); ++i) {
                const Octets& p = charges[i];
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
    EXPECT_EQ(entete_morceau(0xABCD, 3, 7, {}), (Octets{0x01, 0x01, 0xAB, 0xCD, 3, 7}));
    const Octets tranche{0x00, 0xFF, 0x10};
    EXPECT_EQ(entete_morceau(0x0102, 0, 1, tranche), (Octets{0x01, 0x01, 0x01, 0x02, 0, 1, 0x00, 0xFF, 0x10}));
}

}  // namespace
}  // namespace tarvik::radio
