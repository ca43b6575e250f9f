// The module's client messages: the encoders byte for byte, and the
// decoders on messages built field by field.
#include "radio/meshtastic/client.h"

#include "moteur/commun/erreur.h"
#include "tests/radio/octets_essai.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>

namespace tarvik::radio::meshtastic {
namespace {

using essai::operator+;

// Reads two hex digits, then steps over one separator, whatever it is. "3a 00" is read at offsets
// 0 and 3; the last pair needs no trailing space, and an empty string gives no bytes.
Octets hexa(std::string_view h) {
    Octets o;
    for (std::size_t i = 0; i + 1 < h.size(); i += 3) o.push_back(static_cast<std::uint8_t>(std::stoul(std::string(h.substr(i, 2)), nullptr, 16)));
    return o;
}

// These helpers each write one field: ld a length-delimited one, vi a varint, f32 four fixed
// bytes. Joined with + and nested through ld, they build messages that the encoders under test
// would not produce.
Octets ld(std::uint32_t numero, const Octets& contenu) {
    Octets o;
    ecrire_champ_proto(o, numero, contenu);
    return o;
}
Octets vi(std::uint32_t numero, std::uint64_t v) {
    Octets o;
    ecrire_champ_varint(o, numero, v);
    return o;
}
Octets f32(std::uint32_t numero, std::uint32_t v) {
    Octets o;
    ecrire_champ_fixe32(o, numero, v);
    return o;
}
// The float travels as its bit pattern in a fixed 32-bit field, so NaN and infinity can be written
// like any other value.
Octets flottant(std::uint32_t numero, float v) { return f32(numero, std::bit_cast<std::uint32_t>(v)); }

// Turns the outcome into text that a table can hold: the Erreur message, or "" when decoding
// succeeds. An exception of another type is not caught and fails the test.
std::string erreur_de(std::span<const std::uint8_t> o) {
    try {
        decoder_depuis_radio(o);
    } catch (const Erreur& e) {
        return e.what();
    }
    return "";
}

TEST(MessagesModule, EncodeursOctetPourOctet) {
    EXPECT_EQ(encoder_battement(), hexa("3a 00"));
    EXPECT_EQ(demander_cle_session(), hexa("28 08"));
    EXPECT_EQ(demander_config_module(1), hexa("18 01"));
    // 300 needs two varint bytes: its low seven bits, 2c, with the continuation bit give ac, and
    // the remaining 2 follows.
    EXPECT_EQ(demander_config_module(300), hexa("18 ac 02"));
    EXPECT_EQ(demander_config_module(0xFFFFFFFF), hexa("18 ff ff ff ff 0f"));

    PaquetRadio p;
    p.to = noeud_diffusion;
    p.id = 7;
    p.portnum = port_prive;
    p.payload = essai::brut("abc");
    p.hop_limit = 3;
    // The outer length 0x16 is 22: five bytes for the destination, ten for the data field, five
    // for the id and two for the hop limit. Zero or false members, such as the sender here, are
    // left out.
    EXPECT_EQ(encoder_vers_radio(p),
              hexa("0a 16 15 ff ff ff ff 22 08 08 80 02 12 03 61 62 63 35 07 00 00 00 48 03"));
    // The data field is written even when it holds nothing (22 00). Without it the packet would
    // decode as Autre, as PaquetsEtRoutage shows.
    EXPECT_EQ(encoder_vers_radio(PaquetRadio{}), hexa("0a 02 22 00"));

    // Every field, in the order written.
    PaquetRadio plein{.from = 1, .to = 2, .channel = 3, .id = 4, .portnum = 6, .payload = {9},
                      .want_response = true, .request_id = 5, .hop_limit = 7, .want_ack = true, .priority = 70};
    // The tag 35 appears twice at different depths: first the request id inside the data, then the
    // packet's own id. Both are field 6 of their message.
    EXPECT_EQ(encoder_vers_radio(plein),
              hexa("0a 25 0d 01 00 00 00 15 02 00 00 00 18 03 22 0c 08 06 12 01 09 18 01 35 05 00 00 00 "
                   "35 04 00 00 00 48 07 50 01 58 46"));
}

// The packet encoder writes in one pass what the field writer composes
// message by message, into a buffer of exactly the message's length.
TEST(MessagesModule, UnPaquetSEcritEnUnePasseCommeChampParChamp) {
    // Values on both sides of each change in varint width: 127 takes one byte and 128 two, 16383
    // two and 16384 three, 0xFFFFFFFF five. Zero tests the omission of a field.
    const std::uint32_t valeurs[] = {0, 1, 127, 128, 16383, 16384, 0xFFFFFFFF};
    // 127 and 128 are where a length prefix grows from one byte to two. An encoder that computes
    // nested lengths in advance must get this right at each level.
    const std::size_t longueurs[] = {0, 1, 70, 127, 128, 200, 512};
    // A fixed seed makes a failing trial number reproducible. It must not be zero, because this
    // xorshift step would then return zero for ever.
    std::uint64_t alea = 0x2545F4914F6CDD1DULL;
    const auto tirer = [&] {
        alea ^= alea << 13, alea ^= alea >> 7, alea ^= alea << 17;
        return alea;
    };
    for (int essai = 0; essai < 500; ++essai) {
        const auto valeur = [&] { return valeurs[tirer() % std::size(valeurs)]; };
        // Braced initialisers are evaluated left to right, so the draws fall on the same members
        // with every compiler.
        PaquetRadio p{.from = valeur(), .to = valeur(), .channel = valeur(), .id = valeur(), .portnum = valeur(),
                      .payload = Octets(longueurs[tirer() % std::size(longueurs)], 0xA5),
                      .want_response = tirer() % 2 == 0, .request_id = valeur(), .hop_limit = valeur(),
                      .want_ack = tirer() % 2 == 0, .priority = valeur()};
        // The reference is built from the inside out, since each length prefix needs the finished
        // content. Members equal to zero are skipped, but field 4 is added without a condition.
        Octets donnees;
        if (p.portnum) donnees = donnees + vi(1, p.portnum);
        if (!p.payload.empty()) donnees = donnees + ld(2, p.payload);
        if (p.want_response) donnees = donnees + vi(3, 1);
        if (p.request_id) donnees = donnees + f32(6, p.request_id);
        Octets paquet;
        if (p.from) paquet = paquet + f32(1, p.from);
        if (p.to) paquet = paquet + f32(2, p.to);
        if (p.channel) paquet = paquet + vi(3, p.channel);
        paquet = paquet + ld(4, donnees);
        if (p.id) paquet = paquet + f32(6, p.id);
        if (p.hop_limit) paquet = paquet + vi(9, p.hop_limit);
        if (p.want_ack) paquet = paquet + vi(10, 1);
        if (p.priority) paquet = paquet + vi(11, p.priority);
        const Octets o = encoder_vers_radio(p);
        ASSERT_EQ(o, ld(1, paquet)) << "essai " << essai;
        EXPECT_EQ(o.capacity(), o.size()) << "essai " << essai << ": grown while written";
    }
}

// The short path of the field reader gives what the general one gives on
// every message: the same fields, the same positions, the same refusals.
TEST(MessagesModule, LeLecteurCourtLitCommeLeLecteurGeneral) {
    // Flattens a whole read into one string: number, type, value, byte count and reader position
    // for each field. An error message is appended after the fields already read, so two readers
    // must also fail after the same field to compare equal.
    const auto lire_tout = [](std::span<const std::uint8_t> o, auto lire) {
        std::string trace;
        LecteurProto l{o};
        try {
            while (const auto c = lire(l))
                trace += std::to_string(c->numero) + "/" + std::to_string(static_cast<int>(c->type)) + "=" +
                         std::to_string(c->valeur) + "+" + std::to_string(c->octets.size()) + "@" +
                         std::to_string(l.position) + " ";
        } catch (const Erreur& e) {
            trace += e.what();
        }
        return trace;
    };
    std::uint64_t alea = 0x9E3779B97F4A7C15ULL;
    // The bytes are chosen to reach the reader's branches often: valid tags, unsupported wire
    // types (0B, 0C, 1E, 1F), continuation bytes (80, 81, FF) and small values that serve as
    // lengths.
    const std::uint8_t choix[] = {0x08, 0x0D, 0x12, 0x15, 0x18, 0x22, 0x35, 0x7F, 0x80, 0x81, 0x01, 0x02, 0x03,
                                  0x04, 0x05, 0x7E, 0xFF, 0x00, 0x0B, 0x0C, 0x1E, 0x1F};
    for (int essai = 0; essai < 20000; ++essai) {
        alea ^= alea << 13, alea ^= alea >> 7, alea ^= alea << 17;
        // Lengths run from 0 to 11, enough for the empty message and for a one-byte tag followed
        // by a ten-byte varint.
        Octets o(alea % 12);
        std::uint64_t tirage = alea;
        // A second generator fills the message, so alea advances once per trial whatever the
        // length. The shift by 33 takes the high bits, because the low bits of such a generator
        // repeat quickly.
        for (auto& b : o) b = choix[((tirage = tirage * 6364136223846793005ULL + 1442695040888963407ULL) >> 33) % std::size(choix)];
        ASSERT_EQ(lire_tout(o, [](LecteurProto& l) { return lire_champ_proto(l); }),
                  lire_tout(o, [](LecteurProto& l) { return lire_champ_proto_general(l); }))
            << "essai " << essai;
    }
}

TEST(MessagesModule, AdministrationDuModule) {
    // Preset 0 is left out of a fresh configuration, while preset 4 below appears as 10 04. The
    // flag selects the region, field 7: 3 when false, 1 when true.
    EXPECT_EQ(config_lora_neuve(0, false), hexa("08 01 38 03 40 03 48 01"));
    EXPECT_EQ(config_lora_neuve(4, true), hexa("08 01 10 04 38 01 40 03 48 01"));
    // No LoRaConfig known: the fresh one, then the three overriding fields.
    EXPECT_EQ(encoder_config_lora(std::nullopt, 0, false, {}),
              hexa("92 02 10 32 0e 08 01 38 03 40 03 48 01 08 01 10 00 38 03"));
    const Octets cle{0xAA, 0xBB};
    // The known configuration is copied first and left unchanged, with the overrides after it. The
    // session key comes last, outside the configuration, as field 101 (aa 06).
    EXPECT_EQ(encoder_config_lora(hexa("10 01 58 1e"), 1, true, cle),
              hexa("92 02 0c 32 0a 10 01 58 1e 08 01 10 01 38 01 aa 06 02 aa bb"));
    EXPECT_EQ(encoder_reglage_canal({"Foyer", {1, 2}}, cle),
              hexa("8a 02 0f 12 0b 12 02 01 02 1a 05 46 6f 79 65 72 18 01 aa 06 02 aa bb"));
    // Empty settings still produce their field (12 00), and the role stays primary (18 01). An
    // empty session key produces no field at all.
    EXPECT_EQ(encoder_reglage_canal({}, {}), hexa("8a 02 04 12 00 18 01"));

    // Other fields are skipped and the first key found is returned, so the second one, {9}, has no
    // effect.
    EXPECT_EQ(extraire_cle_session(hexa("28 08") + ld(101, {7, 8}) + ld(101, {9})), (Octets{7, 8}));
    EXPECT_EQ(extraire_cle_session(hexa("28 08")), std::nullopt);
}

TEST(MessagesModule, LeLecteurDeChamps) {
    struct Cas {
        Octets octets;
        const char* erreur;
    };
    // The varint cases sit around the ten-byte limit: nine continuation bytes and a last one pass,
    // ten do not. The tag 80 80 80 80 80 01 is 2^35, which gives field number 2^32, one too many
    // for 32 bits. The length of 2^64-1 must be refused without overflowing when compared with
    // what remains.
    const Cas cas[] = {
        {hexa("80"), "varint tronqué"},
        {hexa("08 80 80"), "varint tronqué"},
        {hexa("08") + essai::repete(0x80, 9) + hexa("01"), ""},
        {hexa("08") + essai::repete(0x80, 10) + hexa("01"), "varint trop long"},
        // Unlike the radio messages' reader, ten bytes still asking for more
        // at the very end are too long here, not cut short.
        {hexa("08") + essai::repete(0x80, 10), "varint trop long"},
        {hexa("08") + essai::repete(0xFF, 10), "varint trop long"},
        {hexa("80 80 80 80 80 01"), "numéro de champ invalide"},
        {hexa("f8 ff ff ff 7f 00"), ""},  // field 2^32-1: accepted, skipped
        {hexa("0b"), "type de champ protobuf non géré : 3"},
        {hexa("0c"), "type de champ protobuf non géré : 4"},
        {hexa("0e"), "type de champ protobuf non géré : 6"},
        {hexa("0f"), "type de champ protobuf non géré : 7"},
        {hexa("12 03 01 02"), "champ protobuf tronqué"},
        {hexa("12 ff ff ff ff ff ff ff ff ff 01"), "champ protobuf tronqué"},
        {hexa("0d 01 02 03"), "champ protobuf tronqué"},
        {hexa("09 01 02 03 04 05 06 07"), "champ protobuf tronqué"},
        {hexa("09 01 02 03 04 05 06 07 08 00 00"), ""},
    };
    for (const auto& c : cas) EXPECT_EQ(erreur_de(c.octets), c.erreur) << ::testing::PrintToString(c.octets);

    // Bits beyond the 64th are dropped.
    const Octets long_varint = hexa("08 ff ff ff ff ff ff ff ff ff 7f");
    LecteurProto l{long_varint};
    const auto champ = lire_champ_proto(l);
    ASSERT_TRUE(champ);
    EXPECT_EQ(champ->valeur, std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(lire_champ_proto(l));

    // A wire type 3 deep inside a packet fails the whole message.
    EXPECT_EQ(erreur_de(ld(2, ld(4, vi(1, 256) + hexa("1b")))), "type de champ protobuf non géré : 3");
    // The inner length announces four bytes and one is left, so the nested reader refuses it.
    EXPECT_EQ(erreur_de(ld(2, ld(4, hexa("12 04 01")))), "champ protobuf tronqué");
}

TEST(MessagesModule, LePremierChampConnuDecide) {
    const Octets paquet = ld(2, ld(4, vi(1, 256)));
    EXPECT_TRUE(std::holds_alternative<ConfigFinie>(decoder_depuis_radio(vi(7, 42) + paquet)));
    // Field 1 is skipped and field 7 decides. The varint is wider than 32 bits and only its low
    // half is kept: 0x10000002A becomes 42.
    EXPECT_EQ(std::get<ConfigFinie>(decoder_depuis_radio(vi(1, 5) + vi(7, 0x1'0000'002A))).id, 42u);
    EXPECT_TRUE(std::holds_alternative<Autre>(decoder_depuis_radio(vi(1, 5))));
    EXPECT_TRUE(std::holds_alternative<Autre>(decoder_depuis_radio(ld(11, {1}))));
    EXPECT_TRUE(std::holds_alternative<Autre>(decoder_depuis_radio({})));
    // Known number, unexpected wire type: skipped, the next field decides.
    EXPECT_TRUE(std::holds_alternative<Redemarrage>(decoder_depuis_radio(vi(2, 1) + vi(8, 0))));
    // What follows the deciding field is not read, even when broken.
    EXPECT_TRUE(std::holds_alternative<Redemarrage>(decoder_depuis_radio(vi(8, 1) + hexa("0b"))));
    // The node number also keeps its low 32 bits. Reading stops once it is found, so the invalid
    // byte 0b behind it does no harm.
    EXPECT_EQ(std::get<MonNoeud>(decoder_depuis_radio(ld(3, vi(2, 9) + vi(1, 0x1'DEAD'BEEF) + hexa("0b")))).noeud,
              0xDEADBEEFu);
    // A missing node number is an error, not Autre.
    EXPECT_EQ(erreur_de(ld(3, vi(2, 9))), "numéro de nœud absent");

    // Config: the lora part whole, anything else Autre.
    EXPECT_EQ(std::get<ConfigLora>(decoder_depuis_radio(ld(5, ld(6, hexa("08 01 10 04"))))).lora, hexa("08 01 10 04"));
    EXPECT_TRUE(std::holds_alternative<Autre>(decoder_depuis_radio(ld(5, ld(1, {})))));

    // The channel name keeps its leading space, unlike node names, which are trimmed. Only role 1
    // counts as primary.
    const auto canal = std::get<Canal>(decoder_depuis_radio(ld(10, vi(1, 2) + ld(2, ld(2, {5, 6}) + ld(3, essai::brut(" Foyer"))) + vi(3, 1))));
    EXPECT_EQ(canal.index, 2u);
    EXPECT_EQ(canal.reglages, (ReglagesCanal{" Foyer", {5, 6}}));
    EXPECT_TRUE(canal.primaire);
    const auto secondaire = std::get<Canal>(decoder_depuis_radio(ld(10, vi(3, 2))));
    EXPECT_FALSE(secondaire.primaire);
    EXPECT_EQ(secondaire.reglages, ReglagesCanal{});
}

TEST(MessagesModule, PaquetsEtRoutage) {
    const Octets donnees = vi(1, 256) + ld(2, essai::brut("abc")) + vi(3, 1) + f32(6, 99);
    // Negative int32 values are sign-extended to 64 bits before varint encoding, as protobuf
    // requires. Fields 5 and 13 are there to be skipped without disturbing the rest.
    const Octets meshpacket = f32(1, 0x11223344) + f32(2, noeud_diffusion) + vi(3, 1) + ld(4, donnees) + f32(6, 7) +
                              flottant(8, -6.25f) + vi(9, 3) + vi(10, 1) + vi(11, 70) +
                              vi(12, static_cast<std::uint64_t>(std::int64_t{-97})) + vi(5, 1) + ld(13, {1});
    const auto p = std::get<PaquetRadio>(decoder_depuis_radio(ld(2, meshpacket)));
    EXPECT_EQ(p, (PaquetRadio{.from = 0x11223344, .to = noeud_diffusion, .channel = 1, .id = 7, .portnum = 256,
                              .payload = essai::brut("abc"), .want_response = true, .request_id = 99, .hop_limit = 3,
                              .want_ack = true, .priority = 70, .rx_snr = -6.25f, .rx_rssi = -97}));
    // The optional reception values stay empty when absent, so a measured 0 can be told from no
    // measurement.
    const auto sans = std::get<PaquetRadio>(decoder_depuis_radio(ld(2, ld(4, {}))));
    EXPECT_EQ(sans.rx_snr, std::nullopt);
    EXPECT_EQ(sans.rx_rssi, std::nullopt);
    // Our own encoding reads back (rx fields aside).
    const Octets vers = encoder_vers_radio(p);
    // The two directions hold the same packet message under different numbers, so it is taken out
    // of field 1 and wrapped again as field 2.
    LecteurProto l{vers};
    const auto champ = lire_champ_proto(l);
    ASSERT_TRUE(champ && champ->numero == 1);
    auto attendu = p;
    attendu.rx_snr.reset();
    attendu.rx_rssi.reset();
    EXPECT_EQ(std::get<PaquetRadio>(decoder_depuis_radio(ld(2, Octets(champ->octets.begin(), champ->octets.end())))),
              attendu);

    EXPECT_TRUE(std::holds_alternative<Autre>(decoder_depuis_radio(ld(2, vi(5, 1)))));
    // Port 5 becomes a Routage only when a request id says which packet it answers. The error is
    // read from field 3 of the payload and is 0 without one; with no request id the message stays
    // a PaquetRadio.
    const auto routage = std::get<Routage>(decoder_depuis_radio(ld(2, ld(4, vi(1, 5) + ld(2, vi(3, 7)) + f32(6, 1234)))));
    EXPECT_EQ(routage.request_id, 1234u);
    EXPECT_EQ(routage.erreur, 7u);
    EXPECT_EQ(std::get<Routage>(decoder_depuis_radio(ld(2, ld(4, vi(1, 5) + f32(6, 1))))).erreur, 0u);
    EXPECT_EQ(std::get<PaquetRadio>(decoder_depuis_radio(ld(2, ld(4, vi(1, 5) + ld(2, vi(3, 7)))))).portnum, 5u);
}

TEST(MessagesModule, NoeudsPositionsBatteries) {
    const auto nom = [](const Octets& user) { return decoder_nom_noeud(user); };
    // A long name made only of spaces counts as missing, and the short name takes over. Trimming
    // also covers the no-break space, which is two bytes in UTF-8, and invalid bytes become
    // U+FFFD.
    EXPECT_EQ(nom(ld(2, essai::brut("   ")) + ld(3, essai::brut("AB"))), "AB");
    EXPECT_EQ(nom(ld(2, essai::brut("\u00a0Marie Dupont ")) + ld(3, essai::brut("MD"))), "Marie Dupont");
    EXPECT_EQ(nom(ld(2, {}) + ld(3, {})), std::nullopt);
    EXPECT_EQ(nom(ld(2, {0x41, 0xFF})), "A\uFFFD");

    struct CasPosition {
        std::int32_t lat, lon;
        bool valide;
    };
    // Coordinates are in units of 1e-7 degree, so 900'000'000 is 90° and is still accepted, while
    // one more is not. The pair 0, 0 is refused, but a single zero is a real coordinate.
    const CasPosition positions[] = {
        {900'000'001, 10, false}, {-900'000'001, 10, false}, {10, 1'800'000'001, false}, {10, -1'800'000'001, false},
        {0, 0, false},           {-900'000'000, 0, true},    {0, 1'800'000'000, true},  {483'000'000, 23'000'000, true},
    };
    for (const auto& c : positions) {
        const Octets octets = f32(1, static_cast<std::uint32_t>(c.lat)) + f32(2, static_cast<std::uint32_t>(c.lon)) +
                              vi(3, static_cast<std::uint64_t>(std::int64_t{-12})) + f32(4, 1'700'000'000);
        const auto p = decoder_position(octets);
        EXPECT_EQ(p.has_value(), c.valide) << c.lat << " " << c.lon;
        if (p) {
            EXPECT_EQ(*p, (PositionNoeud{c.lat, c.lon, -12, 1'700'000'000}));
        }
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct CasBatterie {
        Octets metriques;
        std::optional<MesuresBatterie> attendu;
    };
    // Level 101 means external power, so it sets the flag and gives no percentage. Level 0 counts
    // only beside a usable voltage: alone it yields nothing, with 3.7 V it is a real 0 %. A
    // voltage that is zero, negative or not finite is dropped without discarding a valid level.
    const CasBatterie batteries[] = {
        {vi(1, 101) + flottant(2, 4.1f), MesuresBatterie{4.1f, std::nullopt, true}},
        {vi(1, 0), std::nullopt},
        {vi(1, 0) + flottant(2, 3.7f), MesuresBatterie{3.7f, 0, false}},
        {vi(1, 55), MesuresBatterie{std::nullopt, 55, false}},
        {vi(1, 100) + flottant(2, -1.0f), MesuresBatterie{std::nullopt, 100, false}},
        {flottant(2, 0.0f), std::nullopt},
        {flottant(2, inf), std::nullopt},
        {vi(1, 0) + flottant(2, nan), std::nullopt},
        {flottant(2, 3.9f), MesuresBatterie{3.9f, std::nullopt, false}},
        {{}, std::nullopt},
    };
    for (const auto& c : batteries) {
        // The time must come through even when the metrics give no battery.
        const auto t = decoder_telemetrie(f32(1, 77) + ld(2, c.metriques) + ld(3, {1}));
        EXPECT_EQ(t.temps, 77u);
        EXPECT_EQ(t.batterie, c.attendu) << ::testing::PrintToString(c.metriques);
    }

    const Octets user = ld(2, essai::brut(" Base ")) + vi(6, 1);
    const Octets noeud = vi(1, 0xA1B2C3D4) + ld(2, user) + ld(3, f32(1, 10) + f32(2, 20)) + f32(5, 1234) +
                         ld(6, vi(1, 80)) + ld(4, {1}) + vi(7, 1);
    EXPECT_EQ(std::get<InfoNoeud>(decoder_depuis_radio(ld(4, noeud))),
              (InfoNoeud{0xA1B2C3D4, "Base", true, PositionNoeud{10, 20, 0, 0}, 1234,
                         MesuresBatterie{std::nullopt, 80, false}}));
    // A later user field resets the licensed flag; an invalid position is none.
    EXPECT_EQ(std::get<InfoNoeud>(decoder_depuis_radio(ld(4, vi(1, 5) + ld(2, user) + ld(2, {}) + ld(3, f32(1, 0))))),
              (InfoNoeud{5, std::nullopt, false, std::nullopt, 0, std::nullopt}));
    // A valid user does not make up for the missing node number.
    EXPECT_EQ(erreur_de(ld(4, ld(2, user))), "numéro de nœud absent");
}
}  // namespace
}  // namespace tarvik::radio::meshtastic
