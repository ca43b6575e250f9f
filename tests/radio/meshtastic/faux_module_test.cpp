// The module's messages against Meshtastic's own published classes (the
// Node fake under tests/fakes/module-meshtastic): what we write they read
// as meant, and FromRadio messages they write we decode as meant.
#include "radio/meshtastic/client.h"
#include "radio/meshtastic/liens_canal.h"

#include "moteur/commun/erreur.h"
#include "tests/kit/chemins.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/meshtastic/faux_module.h"
#include "tests/radio/octets_essai.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tarvik::radio::meshtastic {
namespace {

using essai::base64;
using essai::de_hex;
using essai::en_hex;
using essai::faux;
using essai::operator+;

// A FromRadio written by the published classes from its JSON form.
Octets depuis(const std::string& json) { return de_hex(faux("octets", "FromRadio", json)); }
// A port payload written the same way, as base64 for an enclosing JSON.
std::string charge(const std::string& type, const std::string& json) { return base64(de_hex(faux("octets", type, json))); }

// The published classes turn our bytes into JSON, which is compared as a whole string. Members at
// their default value do not appear there, so an expected string also shows which fields must be
// unset.
TEST(FauxModule, LesClassesPubliéesLisentNosOctets) {
    PaquetRadio p;
    p.to = noeud_diffusion;
    p.id = 7;
    p.portnum = port_prive;
    p.payload = {0x61, 0x62, 0x63};
    p.hop_limit = 3;
    // These two bytes are the "qrs=" expected below, because protobuf JSON writes byte fields as
    // base64.
    const Octets passe{0xAA, 0xBB};
    struct Cas {
        std::string type;
        Octets octets;
        std::string json;
    };
    // The configuration with known settings shows that appending the overrides works: a protobuf
    // reader keeps the last value of a repeated scalar. Preset 1 and region 3 become MEDIUM_FAST
    // and US, while hop limit 5, power 30 and channel 2 stay as they were.
    const Cas cas[] = {
        {"ToRadio", encoder_battement(), R"({"heartbeat":{}})"},
        {"ToRadio", demander_config_module(1), R"({"wantConfigId":1})"},
        {"ToRadio", demander_config_module(300), R"({"wantConfigId":300})"},
        {"ToRadio", encoder_vers_radio(p),
         R"({"packet":{"to":4294967295,"decoded":{"portnum":"PRIVATE_APP","payload":"YWJj"},"id":7,"hopLimit":3}})"},
        {"ToRadio", encoder_vers_radio({}), R"({"packet":{"decoded":{}}})"},
        {"ToRadio",
         encoder_vers_radio({.from = 1, .to = 2, .channel = 3, .id = 4, .portnum = port_admin, .payload = {9},
                             .want_response = true, .request_id = 5, .hop_limit = 0, .want_ack = true, .priority = 70}),
         R"({"packet":{"from":1,"to":2,"channel":3,"decoded":{"portnum":"ADMIN_APP","payload":"CQ==","wantResponse":true,"requestId":5},"id":4,"wantAck":true,"priority":"RELIABLE"}})"},
        {"AdminMessage", demander_cle_session(), R"({"getConfigRequest":"SESSIONKEY_CONFIG"})"},
        {"AdminMessage", encoder_config_lora(std::nullopt, 0, false, {}),
         R"({"setConfig":{"lora":{"usePreset":true,"region":"EU_868","hopLimit":3,"txEnabled":true}}})"},
        // The module's own settings stay; preset and region are overridden.
        {"AdminMessage", encoder_config_lora(de_hex("100138034005501e5802"), 4, true, passe),
         R"({"setConfig":{"lora":{"usePreset":true,"modemPreset":"MEDIUM_FAST","region":"US","hopLimit":5,"txPower":30,"channelNum":2}},"sessionPasskey":"qrs="})"},
        {"AdminMessage", encoder_reglage_canal({"Foyer", {1, 2}}, passe),
         R"({"setChannel":{"settings":{"psk":"AQI=","name":"Foyer"},"role":"PRIMARY"},"sessionPasskey":"qrs="})"},
        {"LoRaConfig", config_lora_neuve(1, true),
         R"({"usePreset":true,"modemPreset":"LONG_SLOW","region":"US","hopLimit":3,"txEnabled":true})"},
    };
    // The bytes are shown in hex on failure, so a mismatch can be replayed through the fake.
    for (const auto& c : cas) EXPECT_EQ(faux("json", c.type, en_hex(c.octets)), c.json) << en_hex(c.octets);
}

TEST(FauxModule, NousLisonsLeursFromRadio) {
    // Two serialised protobuf messages placed end to end read as one message holding the fields of
    // both. This is how the tests put a second field behind the deciding one, in a chosen order.
    const std::string paquet_prive = R"({"packet":{"decoded":{"portnum":"PRIVATE_APP"}}})";
    EXPECT_EQ(std::get<ConfigFinie>(decoder_depuis_radio(depuis(R"({"configCompleteId":42})") + depuis(paquet_prive))).id,
              42u);
    // These are well-formed messages with nothing for this decoder. The encrypted packet is among
    // them because it has no decoded data, the part a PaquetRadio is built from.
    for (const char* autre : {R"({"id":5})", R"({"queueStatus":{"free":3,"maxlen":16}})",
                              R"({"packet":{"from":1,"encrypted":"AQI="}})", R"({"config":{"device":{"role":"ROUTER"}}})",
                              R"({"metadata":{"firmwareVersion":"2.7.15"}})"})
        EXPECT_TRUE(std::holds_alternative<Autre>(decoder_depuis_radio(depuis(autre)))) << autre;

    // The routing message is serialised on its own first, then placed as base64 in the payload of
    // the outer packet.
    const std::string routage = charge("Routing", R"({"errorReason":"NO_ROUTE"})");
    // The same payload is decoded twice, and only the request id differs. Without it the caller
    // gets the plain packet on the routing port; with it, a Routage whose error 1 is NO_ROUTE.
    const auto sans_demande = std::get<PaquetRadio>(decoder_depuis_radio(
        depuis(R"({"packet":{"decoded":{"portnum":"ROUTING_APP","payload":")" + routage + R"("}}})")));
    EXPECT_EQ(sans_demande.portnum, port_routage);
    const auto r = std::get<Routage>(decoder_depuis_radio(
        depuis(R"({"packet":{"decoded":{"portnum":"ROUTING_APP","payload":")" + routage + R"(","requestId":99}}})")));
    EXPECT_EQ(r.request_id, 99u);
    EXPECT_EQ(r.erreur, 1u);

    const auto p = std::get<PaquetRadio>(decoder_depuis_radio(depuis(
        R"({"packet":{"from":287454020,"to":4294967295,"channel":1,"decoded":{"portnum":"PRIVATE_APP","payload":"YWJj","wantResponse":true,"requestId":12},"id":7,"rxTime":1700000000,"rxSnr":-6.25,"hopLimit":3,"wantAck":true,"priority":"RELIABLE","rxRssi":-97,"hopStart":3}})")));
    // rxTime and hopStart have no counterpart in the expected value and must be passed over. The
    // signal figure -6.25 has an exact float form, so plain equality is enough.
    EXPECT_EQ(p, (PaquetRadio{.from = 287454020, .to = noeud_diffusion, .channel = 1, .id = 7, .portnum = 256,
                              .payload = {0x61, 0x62, 0x63}, .want_response = true, .request_id = 12, .hop_limit = 3,
                              .want_ack = true, .priority = 70, .rx_snr = -6.25f, .rx_rssi = -97}));

    // 3735928559 is 0xDEADBEEF, above the signed 32-bit range, so the number must stay unsigned
    // all the way through.
    EXPECT_EQ(std::get<MonNoeud>(decoder_depuis_radio(depuis(R"({"myInfo":{"myNodeNum":3735928559,"rebootCount":4}})"))).noeud,
              3735928559u);
    EXPECT_TRUE(std::holds_alternative<Redemarrage>(decoder_depuis_radio(depuis(R"({"rebooted":true})"))));
    const auto canal = std::get<Canal>(decoder_depuis_radio(
        depuis(R"({"channel":{"index":1,"settings":{"psk":"AQI=","name":"Foyer","uplinkEnabled":true},"role":"SECONDARY"}})")));
    EXPECT_EQ(canal.index, 1u);
    EXPECT_EQ(canal.reglages, (ReglagesCanal{"Foyer", {1, 2}}));
    EXPECT_FALSE(canal.primaire);
    EXPECT_TRUE(std::get<Canal>(decoder_depuis_radio(depuis(R"({"channel":{"role":"PRIMARY"}})"))).primaire);
    // The part is compared as raw bytes: use of a preset (08 01), preset 4 (10 04) and region 1
    // (38 01).
    EXPECT_EQ(std::get<ConfigLora>(decoder_depuis_radio(
                  depuis(R"({"config":{"lora":{"usePreset":true,"modemPreset":"MEDIUM_FAST","region":"US"}}})")))
                  .lora,
              de_hex("080110043801"));
}

// Queue reports have a decoder of their own, and decoder_depuis_radio answers Autre for them. A
// caller that wants both kinds has to offer the same bytes to both functions.
TEST(FauxModule, LaFileDuModuleSeLitAPart) {
    struct Cas {
        std::string json;
        std::optional<EtatFileModule> etat;
    };
    // The expected members are the result code, the free places and the queue length. Absent
    // numbers read as 0, so an empty queueStatus is still a state, whereas a message without that
    // field gives nullopt.
    const Cas cas[] = {
        {R"({"queueStatus":{"free":3,"maxlen":16}})", EtatFileModule{0, 3, 16}},
        {R"({"queueStatus":{"res":-1,"maxlen":16,"meshPacketId":305419896}})", EtatFileModule{-1, 0, 16}},
        {R"({"queueStatus":{}})", EtatFileModule{}},
        {R"({"configCompleteId":42})", std::nullopt},
        {R"({"packet":{"decoded":{"portnum":"PRIVATE_APP"}}})", std::nullopt},
    };
    for (const auto& c : cas) {
        const Octets o = depuis(c.json);
        EXPECT_EQ(decoder_etat_file(o), c.etat) << c.json;
        if (c.etat) {
            EXPECT_TRUE(std::holds_alternative<Autre>(decoder_depuis_radio(o))) << c.json;
        }
    }
    // A message the packet decoder takes, by any of its fields, is not a queue status.
    EXPECT_FALSE(decoder_etat_file(depuis(R"({"configCompleteId":42})") + depuis(R"({"queueStatus":{"free":3}})")));
    // Here the queue status comes first and is refused all the same. decoder_etat_file therefore
    // has to look past it, unlike the packet decoder, which stops at its deciding field.
    EXPECT_FALSE(decoder_etat_file(depuis(R"({"queueStatus":{"free":3}})") + depuis(R"({"configCompleteId":42})")));
    EXPECT_EQ(decoder_etat_file(depuis(R"({"queueStatus":{"free":3}})")), (EtatFileModule{0, 3, 0}));
}

TEST(FauxModule, NoeudsEtBatteries) {
    // The argument is spliced in after the node number and its comma, so it must hold at least one
    // member and no outer braces. 2712847316 is 0xA1B2C3D4.
    const auto info = [](const std::string& corps) {
        return std::get<InfoNoeud>(decoder_depuis_radio(depuis(R"({"nodeInfo":{"num":2712847316,)" + corps + "}}")));
    };
    // One unusable part does not spoil the others: the blank long name gives way to "AB" and the
    // latitude past 90° removes the position, but the time, the licence flag and the external
    // power remain.
    const auto a = info(R"("user":{"id":"!a1b2c3d4","longName":"   ","shortName":"AB","isLicensed":true},)"
                        R"("position":{"latitudeI":900000001,"longitudeI":10},"lastHeard":1700000100,)"
                        R"("deviceMetrics":{"batteryLevel":101,"voltage":4.1}, "channel":2)");
    EXPECT_EQ(a, (InfoNoeud{2712847316, "AB", true, std::nullopt, 1700000100, MesuresBatterie{4.1f, std::nullopt, true}}));
    // The opposite edges: a latitude of exactly -90° is kept along with a longitude of 0 and a
    // negative altitude. With both names empty there is no name, and level 0 without a voltage
    // gives no battery.
    const auto b = info(R"("user":{"longName":"","shortName":""},"position":{"latitudeI":-900000000,"longitudeI":0,"altitude":-12,"time":5},)"
                        R"("deviceMetrics":{"batteryLevel":0})");
    EXPECT_EQ(b, (InfoNoeud{2712847316, std::nullopt, false, PositionNoeud{-900000000, 0, -12, 5}, 0, std::nullopt}));
    struct CasPosition {
        const char* json;
        bool valide;
    };
    for (const auto& c : {CasPosition{R"({"latitudeI":-900000001,"longitudeI":5})", false},
                          CasPosition{R"({"latitudeI":5,"longitudeI":1800000001})", false},
                          CasPosition{R"({"latitudeI":0,"longitudeI":0,"time":9})", false},
                          CasPosition{R"({"latitudeI":483000000,"longitudeI":-23000000})", true}}) {
        EXPECT_EQ(decoder_position(de_hex(faux("octets", "Position", c.json))).has_value(), c.valide) << c.json;
    }
    struct CasBatterie {
        const char* metriques;
        std::optional<MesuresBatterie> attendu;
    };
    // Protobuf JSON writes non-finite floats as the strings "Infinity" and "NaN". In the last case
    // the voltage is dropped and the level 42 is kept, so the two are judged separately.
    const CasBatterie cas[] = {
        {R"({"batteryLevel":0,"voltage":3.7})", MesuresBatterie{3.7f, 0, false}},
        {R"({"batteryLevel":0})", std::nullopt},
        {R"({"voltage":-1})", std::nullopt},
        {R"({"voltage":0,"channelUtilization":12.5})", std::nullopt},
        {R"({"voltage":"Infinity"})", std::nullopt},
        {R"({"voltage":"NaN","batteryLevel":42})", MesuresBatterie{std::nullopt, 42, false}},
    };
    for (const auto& c : cas) {
        // The metrics are wrapped in a Telemetry message with a fixed time, which must be returned
        // even where no battery is expected.
        const auto t = decoder_telemetrie(
            de_hex(faux("octets", "Telemetry", R"({"time":1700000000,"deviceMetrics":)" + std::string(c.metriques) + "}")));
        EXPECT_EQ(t.temps, 1700000000u);
        EXPECT_EQ(t.batterie, c.attendu) << c.metriques;
    }
    EXPECT_EQ(decoder_nom_noeud(de_hex(faux("octets", "User", R"({"longName":" Base Nord ","shortName":"BN"})"))),
              "Base Nord");
    EXPECT_EQ(extraire_cle_session(de_hex(faux("octets", "AdminMessage", R"({"sessionPasskey":"qrs="})"))),
              (Octets{0xAA, 0xBB}));
}

TEST(FauxModule, LiensCanal) {
    // Preset 4 and the flag true must come back from the published classes as MEDIUM_FAST and US.
    const CanalPrive canal{"Foyer", Octets(16, 0x5A), 4, true};
    const std::string lien = ecrire_lien_canal(canal);
    // What follows the prefix is the serialised ChannelSet in base64.
    std::string partie = lien.substr(prefixe_lien_canal.size());
    // Their ChannelSet reading of our link.
    std::string octets;
    {
        std::string b64 = partie;
        // Converts the URL alphabet to the standard one and restores the padding for the base64
        // command. A part of 42 characters, for example, would gain two '=' to reach 44.
        for (char& c : b64) c = c == '-' ? '+' : c == '_' ? '/' : c;
        while (b64.size() % 4) b64 += '=';
        // od gives the bare hex that the fake takes as input. Its -v matters with repetitive keys:
        // without it, od replaces identical lines with a star and bytes would be lost.
        const auto s = test::lancer("printf %s " + test::guillemets(b64) + " | base64 -d | od -An -v -tx1 | tr -d ' \\n'");
        octets = s.texte;
    }
    EXPECT_EQ(faux("json", "ChannelSet", octets),
              R"({"settings":[{"psk":")" + base64(canal.cle) +
                  R"(","name":"Foyer"}],"loraConfig":{"usePreset":true,"modemPreset":"MEDIUM_FAST","region":"US","hopLimit":3,"txEnabled":true}})");
    // A ChannelSet of theirs read by us; their default channel refused.
    const std::string leur = faux("octets", "ChannelSet",
                                  R"({"settings":[{"psk":")" + base64(Octets(32, 0xC1)) +
                                      R"(","name":"Famille","id":7}],"loraConfig":{"usePreset":true,"modemPreset":"LONG_SLOW","region":"EU_868","hopLimit":3}})");
    std::string b64 = base64(de_hex(leur));
    EXPECT_EQ(lire_lien_canal("https://meshtastic.org/e/#" + b64), (CanalPrive{"Famille", Octets(32, 0xC1), 1, false}));
    // A one-byte key, 01, appears as "AQ==". The region and the preset are not in these bytes, so
    // they are missing from the JSON as well.
    EXPECT_EQ(faux("json", "ChannelSet", "0a031201011206080140034801"),
              R"({"settings":[{"psk":"AQ=="}],"loraConfig":{"usePreset":true,"hopLimit":3,"txEnabled":true}})");
}

}  // namespace
}  // namespace tarvik::radio::meshtastic
