// The Wi-Fi group link's frames: every kind's layout, the decoder's limits
// and refusals, and the two digests a station announces.
#include "radio/reseau/trames_wifi.h"

#include "moteur/commun/erreur.h"
#include "tests/radio/octets_essai.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::radio::reseau {
namespace {

using namespace radio::essai;

// Runs the decoder and turns its outcome into one string, so a table can compare refusals word for
// word. "(accepted)" means that nothing was thrown. Only Erreur is caught: an exception of another
// type leaves the function and fails the calling test.
std::string refus(const Octets& octets) {
    try {
        decoder_trame_wifi(octets);
    } catch (const Erreur& e) {
        return e.what();
    }
    return "(accepted)";
}

// A frame starts with one byte for its kind; the tests append the fields after it with +.
Octets octets(std::uint8_t genre) { return Octets{genre}; }

TEST(TramesWifi, TheDecoderRefusesWhatTheLayoutForbids) {
    // The length comes first and counts the type byte as well as the text: 1 + 2 = 3. Without that
    // prefix it could not stand as an element of a Messages frame.
    const Octets message_ok = varint(3) + Octets{0x04, 'o', 'k'};  // a Texte "ok"
    // The expected text also tells which check was reached. A count of 513 comes with no element
    // after it, so getting the count refusal instead of "message tronqué" shows that the count is
    // checked before the first element is read. A count of 512 passes that check and fails later,
    // on the missing second element.
    const struct {
        const char* cas;
        Octets octets;
        std::string attendu;
    } cas[] = {
        {"empty datagram", {}, "message tronqué"},
        {"kind 0", octets(0), "trame Wi-Fi inconnue : 0"},
        {"kind 12", octets(12), "trame Wi-Fi inconnue : 12"},
        {"kind 255", octets(255), "trame Wi-Fi inconnue : 255"},
        {"presence cut in its digest", octets(1) + chaine("a") + Octets{0x80}, "varint tronqué"},
        {"presence label not UTF-8", octets(1) + varint(1) + Octets{0xFF} + varint(0) + varint(0),
         "texte UTF-8 invalide à l'octet 0"},
        {"echo longer than the datagram", octets(2) + varint(5) + Octets{1, 2}, "message tronqué"},
        {"delivery number 2^32", octets(4) + varint(1ull << 32) + u32(1) + varint(0), "nombre hors limites : 4294967296"},
        {"acknowledgement 2^32", octets(5) + varint(1ull << 32), "nombre hors limites : 4294967296"},
        {"object summary of 513", octets(6) + varint(0) + varint(9) + varint(513), "trame Wi-Fi de 513 éléments refusée"},
        {"objects of 513", octets(7) + varint(513), "trame Wi-Fi de 513 éléments refusée"},
        {"message summary of 513", octets(8) + varint(0) + varint(9) + varint(513), "trame Wi-Fi de 513 éléments refusée"},
        {"messages of 513", octets(9) + varint(513), "trame Wi-Fi de 513 éléments refusée"},
        {"stations of 513", octets(10) + varint(513), "trame Wi-Fi de 513 éléments refusée"},
        {"messages of 512 with one present", octets(9) + varint(512) + u32(1) + varint(2) + message_ok, "message tronqué"},
        {"a message of kind 13", octets(9) + varint(1) + u32(1) + varint(2) + varint(1) + Octets{13},
         "type de message inconnu : 13"},
        {"a message of kind 0", octets(9) + varint(1) + u32(1) + varint(2) + varint(1) + Octets{0},
         "type de message inconnu : 0"},
        // The message is decoded on its own bytes: the byte after them is not its text.
        {"a message cut by its length", octets(9) + varint(1) + u32(1) + varint(2) + varint(1) + Octets{0x05, 0x01},
         "message tronqué"},
        {"an object of an unknown genre", octets(7) + varint(1) + varint(1) + varint(1) + u32(1) + Octets{9},
         "genre d'objet inconnu : 9"},
        {"a latitude of 2^31", octets(10) + varint(1) + u32(1) + chaine("F4") + zz(1ll << 31) + zz(0) + varint(0),
         "nombre hors limites : 2147483648"},
        {"a longitude under -2^31", octets(10) + varint(1) + u32(1) + chaine("F4") + zz(0) + zz(-(1ll << 31) - 1) + varint(0),
         "nombre hors limites : -2147483649"},
        {"first number 65536", octets(11) + varint(65536) + varint(0) + varint(0) + varint(0), "nombre hors limites : 65536"},
        {"third number 65536", octets(11) + varint(1) + varint(2) + varint(65536) + varint(0), "nombre hors limites : 65536"},
    };
    for (const auto& c : cas) EXPECT_EQ(refus(c.octets), c.attendu) << c.cas;
}

// These cases sit on the near side of the bounds refused above: 512 against 513 elements, 2^32 - 1
// against 2^32, 65535 against 65536. std::get throws if the decoder returns another kind of frame,
// so each call checks the kind too.
TEST(TramesWifi, LimitsAndEdgesThatAreAccepted) {
    // 512 messages, every one present.
    Octets cinq_cent_douze = octets(9) + varint(512);
    // Each entry has its own index as origin and time, so the check on entry 511 below would show
    // an element lost or shifted on the way.
    for (int i = 0; i < 512; ++i) cinq_cent_douze = cinq_cent_douze + u32(i) + varint(i) + varint(3) + Octets{0x04, 'o', 'k'};
    const auto messages = std::get<Messages>(decoder_trame_wifi(cinq_cent_douze));
    ASSERT_EQ(messages.messages.size(), 512u);
    EXPECT_EQ(messages.messages[511].origine, 511u);
    EXPECT_EQ(messages.messages[511].message, MessageAir(Texte{"ok"}));

    // Number 0 asks for no acknowledgement and is a valid delivery; 2^32 - 1 fits.
    EXPECT_EQ(std::get<Remise>(decoder_trame_wifi(octets(4) + varint(0) + u32(0xFFFFFFFF) + varint(0))),
              (Remise{0, 0xFFFFFFFF, {}}));
    EXPECT_EQ(std::get<AccuseRemise>(decoder_trame_wifi(octets(5) + varint(0xFFFFFFFF))).numero, 0xFFFFFFFFu);
    // A count of zero is a complete frame and gives an empty list, not a truncation error.
    EXPECT_TRUE(std::get<Objets>(decoder_trame_wifi(octets(7) + varint(0))).objets.empty());
    // Raw byte strings keep any bytes, invalid UTF-8 included.
    const Octets brut_invalide{0xFF, 0xC3, 0x00};
    // 0xFF never occurs in UTF-8 and 0xC3 needs a continuation byte, so a text check would refuse
    // these bytes. The final zero shows that the length, not a terminator, ends the string.
    EXPECT_EQ(std::get<Echo>(decoder_trame_wifi(octets(2) + varint(3) + brut_invalide)).octets, brut_invalide);
    EXPECT_EQ(std::get<TrameNumeros>(decoder_trame_wifi(octets(11) + varint(65535) + varint(0) + varint(7) + varint(3) + brut_invalide)),
              (TrameNumeros{65535, 0, 7, brut_invalide}));
    // Bytes after the last field are ignored.
    EXPECT_EQ(std::get<EchoRetour>(decoder_trame_wifi(octets(3) + varint(1) + Octets{9, 9, 9})).octets, Octets{9});
    // Both coordinates are at the ends of the signed 32-bit range; the refusal table goes one step
    // past each end.
    EXPECT_EQ(std::get<Terminaux>(decoder_trame_wifi(octets(10) + varint(1) + u32(7) + chaine("F4") +
                                                      zz(-(1ll << 31)) + zz((1ll << 31) - 1) + varint(5))),
              (Terminaux{{{7, "F4", INT32_MIN, INT32_MAX, 5}}}));
}

// The expected bytes are put together from the test helpers, not from the frame encoder. The
// shared object and the radio message are the exception: they come from their own encoders, so for
// them only the framing around them is checked here.
TEST(TramesWifi, EachKindIsWrittenFieldByFieldInTheTablesOrder) {
    // 2^32 + 5 does not fit in 32 bits. A decoder that narrowed it to 5 would write different
    // bytes when the frame is encoded again below.
    const ObjetPartage retrait{(1ull << 32) + 5, 5, 1, Retrait{}};
    Octets objet;
    encoder_objet_partage(retrait, objet);
    const MessageDate date{0x0A000001, 1'700'000'000'000, TexteGroupe{7, "OK"}};
    // The same message bytes serve twice, as the payload of a Remise and inside a Messages entry.
    // Both places write the length before them.
    const Octets message = encoder_message_radio(date.message);
    const struct {
        TrameWifi trame;
        Octets octets;
    } cas[] = {
        {Presence{"Maison", 1ull << 63, 5}, octets(1) + chaine("Maison") + varint(1ull << 63) + varint(5)},
        {Echo{{1, 2}}, octets(2) + varint(2) + Octets{1, 2}},
        {EchoRetour{{}}, octets(3) + varint(0)},
        {Remise{300, 0xFFFFFFFF, message}, octets(4) + varint(300) + u32(0xFFFFFFFF) + varint(message.size()) + message},
        {AccuseRemise{300}, octets(5) + varint(300)},
        {SommaireObjets{1, 2, {{3, 4, 5}}}, octets(6) + varint(1) + varint(2) + varint(1) + varint(3) + varint(4) + u32(5)},
        {Objets{{retrait}}, octets(7) + varint(1) + objet},
        {SommaireMessages{0, ~0ull, {9, 1}}, octets(8) + varint(0) + varint(~0ull) + varint(2) + varint(9) + varint(1)},
        {Messages{{date}}, octets(9) + varint(1) + u32(0x0A000001) + varint(1'700'000'000'000) + varint(message.size()) + message},
        {Terminaux{{{16909060, "F4ABC", -488566000, 23522000, 42}}},
         octets(10) + varint(1) + u32(16909060) + chaine("F4ABC") + zz(-488566000) + zz(23522000) + varint(42)},
        {TrameNumeros{1, 2, 3, {0xFF}}, octets(11) + varint(1) + varint(2) + varint(3) + varint(1) + Octets{0xFF}},
    };
    // Each row is checked both ways: value to bytes, then bytes to value and back to bytes.
    // Encoding the decoded frame again exposes a field that the decoder dropped or altered.
    for (const auto& c : cas) {
        // Used only in failure messages. It gives the right kind as long as the variant lists its
        // alternatives in kind order starting from 1.
        const std::string genre = std::to_string(c.trame.index() + 1);
        EXPECT_EQ(encoder_trame_wifi(c.trame), c.octets) << "kind " << genre;
        const TrameWifi relue = decoder_trame_wifi(c.octets);
        EXPECT_EQ(relue.index(), c.trame.index()) << "kind " << genre;
        EXPECT_EQ(encoder_trame_wifi(relue), c.octets) << "kind " << genre;
    }
    // The loop above compares bytes only. This round trip compares the decoded fields with the
    // values that went in.
    const auto relus = std::get<Messages>(decoder_trame_wifi(encoder_trame_wifi(Messages{{date}})));
    ASSERT_EQ(relus.messages.size(), 1u);
    EXPECT_EQ(relus.messages[0].origine, date.origine);
    EXPECT_EQ(relus.messages[0].le_ms, date.le_ms);
    EXPECT_EQ(relus.messages[0].message, date.message);
}

TEST(TramesWifi, DigestsIgnoreOrderAndRepeats) {
    // Reference values worked out apart from this code (FNV-1a 64 over the
    // little-endian words, in Python).
    EXPECT_EQ(empreinte_messages_partages({}), base_fnv1a);
    // The next two calls hold the same set, {5, 77, 0xfedcba9876543210}, in different orders, and
    // the second holds 5 twice. FNV-1a depends on the order of its input, so equal digests require
    // one fixed order and no repeats before hashing.
    EXPECT_EQ(empreinte_messages_partages({5, 0xfedcba9876543210ULL, 77}), 0xd661698b412d379dULL);
    EXPECT_EQ(empreinte_messages_partages({77, 5, 5, 0xfedcba9876543210ULL}), 0xd661698b412d379dULL);
    EXPECT_EQ(empreinte_objets_partages({}), base_fnv1a);
    // 30064771114 is 7 × 2^32 + 42, so cutting it to 32 bits would leave 42 and change the digest.
    // The next call swaps the two entries and must give the same value.
    EXPECT_EQ(empreinte_objets_partages({{30064771114, 42, 7}, {1, 2, 0xFFFFFFFF}}), 0x00d17fd57adcc252ULL);
    EXPECT_EQ(empreinte_objets_partages({{1, 2, 0xFFFFFFFF}, {30064771114, 42, 7}}), 0x00d17fd57adcc252ULL);
    // A revision or an author that changes changes the digest.
    EXPECT_NE(empreinte_objets_partages({{1, 3, 0xFFFFFFFF}, {30064771114, 42, 7}}), 0x00d17fd57adcc252ULL);
    EXPECT_NE(empreinte_objets_partages({{1, 2, 0xFFFFFFFE}, {30064771114, 42, 7}}), 0x00d17fd57adcc252ULL);
}

}  // namespace
}  // namespace tarvik::radio::reseau
