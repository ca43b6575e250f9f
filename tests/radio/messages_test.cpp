#include "radio/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tarvik::radio {
namespace {

TEST(EcrireVarint, WritesSevenBitGroupsLowFirstInTheShortestForm) {
    struct Cas {
        std::uint64_t valeur;
        Octets attendu;
    };
    const Cas cas[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
        {0xFFFF, {0xFF, 0xFF, 0x03}},
        {std::uint64_t{1} << 63, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {std::numeric_limits<std::uint64_t>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Cas& c : cas) {
        Octets sortie{0xAA};  // appends after what is already there
        ecrire_varint(sortie, c.valeur);
        Octets attendu{0xAA};
        attendu.insert(attendu.end(), c.attendu.begin(), c.attendu.end());
        EXPECT_EQ(sortie, attendu) << c.valeur;
    }
}

TEST(EncoderMessageRadio, NumberedTextsAreKindNumberThenTheRawTextWithNoLength) {
    struct Cas {
        MessageAir message;
        Octets attendu;
    };
    const Cas cas[] = {
        {TexteDirect{300, "hé"}, {9, 0xAC, 0x02, 'h', 0xC3, 0xA9}},
        {TexteGroupe{300, "hé"}, {11, 0xAC, 0x02, 'h', 0xC3, 0xA9}},
        {TexteDirect{0, ""}, {9, 0x00}},
        {TexteGroupe{0xFFFF, ""}, {11, 0xFF, 0xFF, 0x03}},
        {TexteGroupe{127, " a "}, {11, 0x7F, ' ', 'a', ' '}},  // the codec keeps blanks
    };
    for (const Cas& c : cas) EXPECT_EQ(encoder_message_radio(c.message), c.attendu);
}

TEST(GenreMessage, NamesTheKindByteOfEachText) {
    EXPECT_EQ(genre_message(TexteDirect{}), GenreMessage::texte_direct);
    EXPECT_EQ(genre_message(TexteGroupe{}), GenreMessage::texte_groupe);
    EXPECT_EQ(static_cast<int>(GenreMessage::texte_direct), 9);
    EXPECT_EQ(static_cast<int>(GenreMessage::texte_groupe), 11);
}

}  // namespace
}  // namespace tarvik::radio
