// The module's messages through tarvik-radio, each encoder's bytes read
// back by protoc --decode_raw, frames and channel links from the shell.
#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace tarvik::radio::meshtastic {
namespace {

// The arguments go to the shell as they are, so a caller must quote JSON itself with guillemets.
// Standard error is discarded: the messages the tests compare are those printed on standard
// output.
test::Sortie radio(const std::string& arguments) {
    return test::lancer(test::guillemets(test::programme_radio()) + " " + arguments + " 2>/dev/null");
}

// For commands that print one JSON string. The exit code is checked first so that a refusal shows
// its text; output that is not JSON then makes parse throw.
std::string hex_de(const test::Sortie& s) {
    EXPECT_EQ(s.code, 0) << s.texte;
    return nlohmann::json::parse(s.texte).get<std::string>();
}

// protoc reads the bytes without a schema, so it shows field numbers and wire types as they really
// are. Its error output is merged in to appear in the failure message.
std::string decode_raw(const std::string& hex) {
    const auto s = test::lancer("printf %s " + hex + " | xxd -r -p | " + test::guillemets(test::programme_protoc()) +
                                " --decode_raw 2>&1");
    EXPECT_EQ(s.code, 0) << s.texte;
    return s.texte;
}

TEST(OutilModule, EncodeursLusParProtoc) {
    struct Cas {
        std::string arguments, hex, protoc;
    };
    // In "config-module 300", 18 is field 3 as a varint (3 << 3) and ac 02 is 300, low seven bits
    // first. In admin-lora, the new values are appended after the starting configuration, so
    // fields 1 and 7 appear twice; a protobuf reader keeps the last. Preset 0 is written there as
    // 10 00, while a fresh configuration leaves it out. An empty passe writes no field 101.
    const Cas cas[] = {
        {"battement", "3a00", "7: \"\"\n"},
        {"admin-cle", "2808", "5: 8\n"},
        {"config-module 1", "1801", "3: 1\n"},
        {"config-module 300", "18ac02", "3: 300\n"},
        {"vers-radio " + test::guillemets(R"({"to":4294967295,"id":7,"portnum":256,"payload":"616263","hop_limit":3})"),
         "0a1615ffffffff2208088002120361626335070000004803",
         "1 {\n  2: 0xffffffff\n  4 {\n    1: 256\n    2: \"abc\"\n  }\n  6: 0x00000007\n  9: 3\n}\n"},
        {"vers-radio '{}'", "0a022200", "1 {\n  4: \"\"\n}\n"},
        {"admin-lora " + test::guillemets(R"({"lora":null,"preset":0,"us":false,"passe":""})"),
         "920210320e0801380340034801080110003803",
         "34 {\n  6 {\n    1: 1\n    7: 3\n    8: 3\n    9: 1\n    1: 1\n    2: 0\n    7: 3\n  }\n}\n"},
        {"admin-canal " + test::guillemets(R"({"nom":"Foyer","cle":"0102","passe":"AABB"})"),
         "8a020f120b120201021a05466f7965721801aa0602aabb",
         "33 {\n  2 {\n    2: \"\\001\\002\"\n    3: \"Foyer\"\n  }\n  3: 1\n}\n101: \"\\252\\273\"\n"},
        {"lora-neuve medium-fast true", "08011004380140034801", "1: 1\n2: 4\n7: 1\n8: 3\n9: 1\n"},
    };
    for (const auto& c : cas) {
        const std::string hex = hex_de(radio(c.arguments));
        // The exact bytes are compared as well as protoc's reading, which would not notice a
        // longer encoding of the same value.
        EXPECT_EQ(hex, c.hex) << c.arguments;
        EXPECT_EQ(decode_raw(hex), c.protoc) << c.arguments;
    }
}

TEST(OutilModule, DepuisRadioTramesEtLiens) {
    // The field number picks the variant: 38 is field 7, 40 is field 8, and 08 is field 1, which
    // falls to Autre. Redemarrage is recognised by the field being there, even with value 0.
    EXPECT_EQ(radio("depuis-radio 3801").texte, "{\"variante\":\"ConfigFinie\",\"id\":1}\n");
    EXPECT_EQ(radio("depuis-radio 4000").texte, "{\"variante\":\"Redemarrage\"}\n");
    EXPECT_EQ(radio("depuis-radio 0801").texte, "{\"variante\":\"Autre\"}\n");
    // Nested lengths: 12 04 is the packet, 22 02 its data, 08 0a portnum 10. Absent numbers read
    // as 0, but absent radio measures read as null, because 0 would be a real reading.
    EXPECT_EQ(radio("depuis-radio 12042202080a").texte,
              "{\"variante\":\"Paquet\",\"from\":0,\"to\":0,\"channel\":0,\"id\":0,\"portnum\":10,\"payload\":\"\","
              "\"want_response\":false,\"request_id\":0,\"hop_limit\":0,\"want_ack\":false,\"priority\":0,"
              "\"rx_snr\":null,\"rx_rssi\":null}\n");
    const auto tronque = radio("depuis-radio 1205");
    EXPECT_EQ(tronque.code, 1);
    EXPECT_EQ(tronque.texte, "champ protobuf tronqué\n");

    // The header is 94 c3, then the length on two bytes, high byte first.
    EXPECT_EQ(hex_de(radio("trame 3a00")), "94c300023a00");
    // 1026 hex digits are 513 bytes, one over the limit.
    const auto long_ = radio("trame " + std::string(1026, 'a'));
    EXPECT_EQ(long_.code, 1);
    EXPECT_EQ(long_.texte, "message de 513 octets, au-delà des 512 octets admis\n");
    // Log text, a false start, two frames (the second across the 1024-byte reads), a lone 0x94.
    const std::string flux = "printf 'INFO boot\\r\\n\\224\\303\\002\\001\\224\\303\\000\\002\\072\\000'; "
                             "head -c 1000 /dev/zero; printf '\\224\\303\\001\\364'; head -c 500 /dev/zero; "
                             "printf 'log\\224'";
    // The false start announces 02 01, or 513 bytes, so it is skipped as noise. The second header
    // begins at offset 1021, which puts its last length byte beyond the first 1024. The
    // parentheses send the output of all three commands down one pipe.
    const auto trames = test::lancer("(" + flux + ") | " + test::guillemets(test::programme_radio()) + " trames");
    EXPECT_EQ(trames.texte, "\"3a00\"\n\"" + std::string(1000, '0') + "\"\n{\"reste\":\"94\"}\n");

    // Keys stand in the order the tool prints them and without spaces, as the text read back is
    // compared character for character.
    const std::string canal = R"({"nom":"Foyer","cle":"00112233445566778899aabbccddeeff","preset":4,"region_us":true})";
    const auto lien = radio("lien-ecrire " + test::guillemets(canal) + " 'https://meshtastic.org/e/#'");
    const std::string texte = nlohmann::json::parse(lien.texte).get<std::string>();
    EXPECT_EQ(texte, "https://meshtastic.org/e/#ChkSEAARIjNEVWZ3iJmqu8zd7v8aBUZveWVyEgoIARAEOAFAA0gB");
    EXPECT_EQ(radio("lien-lire " + test::guillemets(texte)).texte, canal + "\n");
    const auto public_ = radio("lien-lire https://meshtastic.org/e/#CgMSAQESBggBQANIAQ");
    EXPECT_EQ(public_.code, 1);
    EXPECT_EQ(public_.texte,
              "Ce lien désigne un canal public, dont la clé est connue de tous : il ne protège pas le groupe.\n");
    // Bad arguments exit with 2, apart from the 1 given for refused content.
    EXPECT_EQ(radio("lora-neuve long-fast peut-etre").code, 2);
}

}  // namespace
}  // namespace tarvik::radio::meshtastic
