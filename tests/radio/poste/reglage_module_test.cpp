// Configuring the station's own module: each message written is read back
// by Meshtastic's published classes (the Node fixture coder) and, for the
// admin payloads, by protoc --decode_raw.
#include "radio/poste/reglage_module.h"

#include "moteur/commun/erreur.h"
#include "tests/radio/meshtastic/faux_module.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::radio::poste {
namespace {

namespace mt = meshtastic;
using essai::de_base64;
using essai::de_hex;
using essai::en_hex;
using essai::faux;
using nlohmann::json;

constexpr std::uint32_t noeud_propre = 0x1A2B3C4D;

// Keeps every message written; can be told to fail from the n-th write on.
struct LienEnregistreur final : LienModule {
    std::vector<Octets> ecrits;
    std::optional<std::size_t> echec_a;
    void ecrire_vers_radio(std::span<const std::uint8_t> message) override {
        // Only recorded messages count, and a refused one is not recorded: 0 fails from the first
        // write, 1 lets one through, and failures go on until echec_a is reset.
        if (echec_a && ecrits.size() >= *echec_a) throw Erreur("port fermé");
        ecrits.emplace_back(message.begin(), message.end());
    }
};

json vers_radio(const Octets& o) { return json::parse(faux("json", "ToRadio", en_hex(o))); }
// The AdminMessage carried by a written admin packet.
json admin_de(const json& ecrit) {
    return json::parse(faux("json", "AdminMessage", en_hex(de_base64(ecrit["packet"]["decoded"]["payload"]))));
}

// A module that has introduced itself: its node is known and it is not licensed. The passkey and
// the LoRa settings stay absent, so unless a test adds a passkey the first apply has to ask for
// one. With the default counter of 100 the first packet gets id 101.
EtatReglageModule presente(std::uint32_t compteur = 100) {
    EtatReglageModule e;
    e.noeud = noeud_propre;
    e.licencie = ModeLicencie::non;
    e.compteur_paquets = compteur;
    return e;
}

const ReglageModule canal_foyer{mt::ReglagesCanal{"Foyer", Octets(32, 0x5A)}, mt::preset_medium_fast, false};

// An empty result means that nothing was thrown. Exceptions other than Erreur pass through and
// fail the test.
std::string message_de(const auto& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "";
}

// The module's node is still unset here. The refusal must leave nothing pending, or a later retry
// could send settings the caller was told had failed.
TEST(ReglageModule, AvantMyInfoRienNEstEcrit) {
    LienEnregistreur lien;
    EtatReglageModule etat;
    EXPECT_EQ(message_de([&] { appliquer_canal_au_module(lien, etat, canal_foyer, 0); }),
              "Le module ne s'est pas encore présenté : réessayez dans quelques secondes.");
    EXPECT_TRUE(lien.ecrits.empty());
    EXPECT_FALSE(etat.en_suspens);
}

TEST(ReglageModule, SansCleUnSeulPaquetPuisLaCleDeclencheLeReglage) {
    LienEnregistreur lien;
    auto etat = presente(100);
    appliquer_canal_au_module(lien, etat, canal_foyer, 1'000);
    ASSERT_EQ(lien.ecrits.size(), 1u);
    const json demande = vers_radio(lien.ecrits[0]);
    EXPECT_EQ(demande["packet"]["to"], noeud_propre);
    EXPECT_EQ(demande["packet"]["id"], 101);
    EXPECT_EQ(demande["packet"]["decoded"]["portnum"], "ADMIN_APP");
    EXPECT_EQ(demande["packet"]["decoded"]["wantResponse"], true);
    EXPECT_EQ(demande["packet"]["wantAck"], true);
    EXPECT_EQ(demande["packet"]["priority"], "RELIABLE");
    EXPECT_FALSE(demande["packet"].contains("hopLimit"));
    // 0x28 is the protobuf tag of field 5 as a varint (5 * 8 + 0), followed by the value 8. This
    // is the passkey request; the settings themselves wait in en_suspens.
    EXPECT_EQ(en_hex(de_base64(demande["packet"]["decoded"]["payload"])), "2808");

    // The same passkey from another node is not ours to take.
    const Octets reponse = de_hex(faux("octets", "AdminMessage", R"({"sessionPasskey":"q80="})"));
    mt::PaquetRadio etranger{.from = 0x99, .portnum = mt::port_admin, .payload = reponse};
    EXPECT_FALSE(recevoir_paquet_admin(lien, etat, etranger));
    EXPECT_EQ(lien.ecrits.size(), 1u);

    mt::PaquetRadio du_module{.from = noeud_propre, .portnum = mt::port_admin, .payload = reponse};
    // The reply releases the pending settings at once: channel first, then LoRa, then the
    // configuration request. Their ids follow the 101 of the key request, as all four come from
    // one counter.
    EXPECT_TRUE(recevoir_paquet_admin(lien, etat, du_module));
    ASSERT_EQ(lien.ecrits.size(), 4u);
    const json canal = vers_radio(lien.ecrits[1]), lora = vers_radio(lien.ecrits[2]), config = vers_radio(lien.ecrits[3]);
    EXPECT_EQ(canal["packet"]["id"], 102);
    EXPECT_EQ(lora["packet"]["id"], 103);
    EXPECT_EQ(config["wantConfigId"], 104);
    const json a_canal = admin_de(canal), a_lora = admin_de(lora);
    EXPECT_EQ(a_canal["sessionPasskey"], "q80=");
    EXPECT_EQ(a_canal["setChannel"]["role"], "PRIMARY");
    EXPECT_EQ(a_canal["setChannel"]["settings"]["name"], "Foyer");
    EXPECT_EQ(a_lora["sessionPasskey"], "q80=");
    EXPECT_EQ(a_lora["setConfig"]["lora"]["modemPreset"], "MEDIUM_FAST");
    EXPECT_EQ(a_lora["setConfig"]["lora"]["region"], "EU_868");
    // The raw view checks the field numbers without relying on the message classes. The key bytes
    // 0x5A print as Z, and octal \253\315 is AB CD, the same two bytes as q80= in base64.
    EXPECT_EQ(essai::decode_raw(de_base64(canal["packet"]["decoded"]["payload"])),
              "33 {\n  2 {\n    2: \"" + std::string(32, 'Z') + "\"\n    3: \"Foyer\"\n  }\n  3: 1\n}\n101: \"\\253\\315\"\n");
    EXPECT_FALSE(etat.en_suspens);
}

TEST(ReglageModule, SansReponseLeReglagePartSansCleCinqSecondesApres) {
    LienEnregistreur lien;
    auto etat = presente();
    appliquer_canal_au_module(lien, etat, canal_foyer, 10'000);
    // The key was asked for at 10 000, so 14 999 is one millisecond too early, while 15 000 is
    // exactly five seconds later and already enough.
    reessayer_reglage_module(lien, etat, 14'999);
    EXPECT_EQ(lien.ecrits.size(), 1u);
    reessayer_reglage_module(lien, etat, 15'000);
    ASSERT_EQ(lien.ecrits.size(), 4u);
    EXPECT_FALSE(admin_de(vers_radio(lien.ecrits[1])).contains("sessionPasskey"));
    EXPECT_FALSE(admin_de(vers_radio(lien.ecrits[2])).contains("sessionPasskey"));
    EXPECT_TRUE(vers_radio(lien.ecrits[3]).contains("wantConfigId"));
    reessayer_reglage_module(lien, etat, 30'000);  // nothing left pending
    EXPECT_EQ(lien.ecrits.size(), 4u);
}

TEST(ReglageModule, LoraDejaRegleeSeuleLaDemandeDeConfiguration) {
    LienEnregistreur lien;
    auto etat = presente();
    // With a passkey in hand nothing has to be asked, and the module already reports the wanted
    // preset and region, so no setting is written.
    etat.cle_session = Octets{1, 2};
    etat.lora = de_hex(faux("octets", "LoRaConfig", R"({"usePreset":true,"modemPreset":"LONG_SLOW","region":"US"})"));
    appliquer_canal_au_module(lien, etat, ReglageModule{std::nullopt, mt::preset_long_slow, true}, 0);
    ASSERT_EQ(lien.ecrits.size(), 1u);
    EXPECT_TRUE(vers_radio(lien.ecrits[0]).contains("wantConfigId"));
}

TEST(ReglageModule, LoraAjouteeDerriereLesReglagesDuModule) {
    struct Cas {
        const char* nom;
        std::optional<Octets> lora;
        std::string attendu;  // the LoRaConfig sent, hex
    };
    const Octets du_module = de_hex("100138034005501e");  // preset 1, EU 868, hop 5, channel 30
    // When a singular protobuf field occurs twice, the parser keeps the last value, so the wanted
    // settings are appended to the module's own bytes. In the known case the later 1000 overrides
    // 1001, while 4005 and 501e (hop 5, channel 30) survive. The zero preset has to be written
    // out: left off as a default, it would leave preset 1 in force. With nothing known, 0801 3803
    // 4003 4801 comes first instead.
    const Cas cas[] = {
        {"inconnue", std::nullopt, "0801380340034801080110003803"},
        {"connue", du_module, "100138034005501e080110003803"},
    };
    for (const auto& c : cas) {
        LienEnregistreur lien;
        auto etat = presente();
        etat.cle_session = Octets{7};
        etat.lora = c.lora;
        appliquer_canal_au_module(lien, etat, ReglageModule{std::nullopt, mt::preset_long_fast, false}, 0);
        ASSERT_EQ(lien.ecrits.size(), 2u) << c.nom;
        const json paquet = vers_radio(lien.ecrits[0]);
        // set_config { lora }: the LoRaConfig bytes exactly, then as the published classes read them.
        const std::size_t n = c.attendu.size() / 2;
        // Both cases are 14 bytes long, which gives 9202 10 32 0e. 9202 is the tag 34 * 8 + 2 =
        // 274 as a varint and 32 is the tag 6 * 8 + 2; the outer length adds 2 for the inner tag
        // and length byte. One byte per length holds only below 128. The tail aa06 01 07 is field
        // 101 with the one-byte passkey set above.
        char entete[48];
        std::snprintf(entete, sizeof entete, "9202%02zx32%02zx", n + 2, n);
        EXPECT_EQ(en_hex(de_base64(paquet["packet"]["decoded"]["payload"])), entete + c.attendu + "aa060107") << c.nom;
        EXPECT_EQ(admin_de(paquet)["setConfig"]["lora"], json::parse(faux("json", "LoRaConfig", c.attendu))) << c.nom;
    }
}

TEST(ReglageModule, IdentifiantsDePaquetsSansZero) {
    // Zero is skipped: after 0xFFFFFFFF the counter wraps and goes on to 1.
    const std::pair<std::uint32_t, std::uint32_t> cas[] = {{0, 1}, {1, 2}, {0xFFFFFFFE, 0xFFFFFFFF}, {0xFFFFFFFF, 1}};
    for (const auto& [avant, apres] : cas) {
        EtatReglageModule e;
        e.compteur_paquets = avant;
        EXPECT_EQ(prochain_id_paquet(e), apres) << avant;
    }
    // Two calls on one state show that the new id is stored as well as returned.
    EtatReglageModule e;
    e.compteur_paquets = 0xFFFFFFFE;
    EXPECT_EQ(prochain_id_paquet(e), 0xFFFFFFFFu);
    EXPECT_EQ(prochain_id_paquet(e), 1u);
}

TEST(ReglageModule, ModeRadioamateur) {
    LienEnregistreur lien;
    auto etat = presente();
    appliquer_canal_au_module(lien, etat, canal_foyer, 0);  // pending, passkey asked
    // The module turns out to be licensed while settings are pending. A new apply is refused, and
    // after regler_module nothing may be written or left pending; the single write is the earlier
    // key request.
    etat.licencie = ModeLicencie::oui;
    EXPECT_TRUE(message_de([&] { appliquer_canal_au_module(lien, etat, canal_foyer, 0); })
                    .starts_with("Le module est en mode radioamateur (« Licensed » dans Meshtastic) : il émet"));
    regler_module(lien, etat);
    EXPECT_EQ(lien.ecrits.size(), 1u);
    EXPECT_FALSE(etat.en_suspens);
}

TEST(ReglageModule, RedemarrageOublieLaCle) {
    LienEnregistreur lien;
    auto etat = presente(5);
    etat.cle_session = Octets{9, 9};
    // A restart drops the passkey and asks for the configuration again, here with id 6 after the
    // counter of 5. The next apply therefore starts with a key request.
    noter_redemarrage_module(lien, etat);
    EXPECT_FALSE(etat.cle_session);
    ASSERT_EQ(lien.ecrits.size(), 1u);
    EXPECT_EQ(vers_radio(lien.ecrits[0])["wantConfigId"], 6);
    appliquer_canal_au_module(lien, etat, canal_foyer, 0);
    ASSERT_EQ(lien.ecrits.size(), 2u);
    EXPECT_EQ(en_hex(de_base64(vers_radio(lien.ecrits[1])["packet"]["decoded"]["payload"])), "2808");
}

TEST(ReglageModule, EchecsRienNEstDefait) {
    {  // a failed set_channel stops before set_config and the request
        LienEnregistreur lien;
        // The passkey is known, so the first write is set_channel itself. Its failure reaches the
        // caller, and nothing stays pending for a retry.
        lien.echec_a = 0;
        auto etat = presente();
        etat.cle_session = Octets{1};
        EXPECT_EQ(message_de([&] { appliquer_canal_au_module(lien, etat, canal_foyer, 0); }), "port fermé");
        EXPECT_TRUE(lien.ecrits.empty());
        EXPECT_FALSE(etat.en_suspens);
    }
    {  // a failed passkey request keeps the settings for the retry
        LienEnregistreur lien;
        lien.echec_a = 0;
        auto etat = presente();
        EXPECT_EQ(message_de([&] { appliquer_canal_au_module(lien, etat, canal_foyer, 0); }), "port fermé");
        ASSERT_TRUE(etat.en_suspens);
        lien.echec_a.reset();
        reessayer_reglage_module(lien, etat, 5'000);
        // Three writes and not four: the key request failed and was not recorded, so these are the
        // channel, the LoRa settings and the configuration request.
        EXPECT_EQ(lien.ecrits.size(), 3u);
    }
    {  // a failing retry is dropped with its settings
        LienEnregistreur lien;
        auto etat = presente();
        appliquer_canal_au_module(lien, etat, canal_foyer, 0);
        // One message is recorded already, so a limit of 1 makes the retry fail on its first
        // write. The error is swallowed, and clearing en_suspens keeps later calls from trying the
        // same settings again.
        lien.echec_a = 1;
        EXPECT_NO_THROW(reessayer_reglage_module(lien, etat, 5'000));
        EXPECT_FALSE(etat.en_suspens);
    }
}

TEST(ReglageModule, LiensSerieEtBle) {
    struct Flux final : mt::FluxModule {
        Octets octets;
        void ecrire(std::span<const std::uint8_t> o) override { octets.insert(octets.end(), o.begin(), o.end()); }
        void vider() override {}
    } flux;
    LienModuleSerie serie(flux);
    serie.ecrire_vers_radio(mt::encoder_battement());
    // Serial framing: start bytes 94 c3, the length 2 on two bytes with the high one first, then
    // the message 3a 00.
    EXPECT_EQ(en_hex(flux.octets), "94c300023a00");

    std::vector<Octets> ecrits;
    LienModuleBle ble([&](std::span<const std::uint8_t> o) { ecrits.emplace_back(o.begin(), o.end()); });
    // 512 bytes is the largest message accepted here. The refused one neither reaches the callback
    // nor counts as a write, hence the single entry at the end.
    EXPECT_EQ(message_de([&] { ble.ecrire_vers_radio(Octets(513, 0)); }),
              "message de 513 octets, trop long pour le module");
    EXPECT_FALSE(ble.ecrit_depuis_lecture());
    ble.ecrire_vers_radio(Octets(512, 0));
    EXPECT_TRUE(ble.ecrit_depuis_lecture());
    ble.noter_lecture();
    EXPECT_FALSE(ble.ecrit_depuis_lecture());
    EXPECT_EQ(ecrits.size(), 1u);
}

TEST(ReglageModule, PlanAutomatique) {
    const mt::ReglagesCanal defaut{"", Octets{1}};
    const mt::ReglagesCanal etranger{"Voisins", Octets(32, 7)};
    const ReglageModule prive_eu{mt::ReglagesCanal{"Foyer", Octets(32, 0x5A)}, mt::preset_long_fast, false};
    const ReglageModule prive_us{prive_eu.canal, mt::preset_long_fast, true};
    const ResumeLora eu_preset0{true, 0, 3}, region0{false, 0, 0};
    struct Cas {
        const char* nom;
        std::optional<ReglageModule> prive;
        mt::ReglagesCanal module;
        ResumeLora lora;
        std::optional<ReglageModule> attendu;
    };
    // The private channel replaces the default one, or is applied again when only the preset
    // differs (4 against 0). A stranger's keyed channel is left alone. A US private channel on an
    // EU station counts as none; then only an unset region 0 leads to a change, with the station's
    // own preset and region and no channel.
    const Cas cas[] = {
        {"canal par défaut", prive_eu, defaut, eu_preset0, prive_eu},
        {"canal étranger à clé", prive_eu, etranger, eu_preset0, std::nullopt},
        {"déjà réglé", prive_eu, *prive_eu.canal, eu_preset0, std::nullopt},
        {"bon canal, autre préréglage", prive_eu, *prive_eu.canal, ResumeLora{true, 4, 3}, prive_eu},
        {"sans canal privé, région EU", std::nullopt, defaut, eu_preset0, std::nullopt},
        {"sans canal privé, région 0", std::nullopt, defaut, region0, ReglageModule{std::nullopt, 4, false}},
        {"canal US, poste EU, région 0", prive_us, defaut, region0, ReglageModule{std::nullopt, 4, false}},
        {"canal US, poste EU, région EU", prive_us, defaut, eu_preset0, std::nullopt},
    };
    for (const auto& c : cas)
        EXPECT_EQ(planifier_reglage_auto(c.prive, c.module, c.lora, false, mt::preset_medium_fast), c.attendu) << c.nom;
}

TEST(ReglageModule, ReglageAutomatiqueDansLeStatut) {
    LienEnregistreur lien;
    auto etat = presente();
    StatutPoste statut;
    const auto tenter = [&](std::uint64_t t) {
        const auto appliquer = [&](const ReglageModule& r) { appliquer_canal_au_module(lien, etat, r, t); };
        return tenter_reglage_auto(appliquer, statut, std::nullopt, false, "long-slow", t);
    };
    EXPECT_FALSE(tenter(0));  // nothing reported yet
    statut.mode_licencie = ModeLicencie::non;
    statut.canal_module = mt::ReglagesCanal{"", Octets{1}};
    // Licence mode and channel are known now, but the LoRa settings are not, so no attempt is
    // made.
    EXPECT_FALSE(tenter(0));
    statut.config_lora_module = Octets{};  // region 0: the station's preset and region
    // True means that an attempt was made, not that the module is configured: without a passkey
    // the settings are only pending.
    EXPECT_TRUE(tenter(42));
    EXPECT_EQ(statut.derniere_configuration_ms, 42u);
    ASSERT_TRUE(etat.en_suspens);
    EXPECT_EQ(etat.en_suspens->preset, mt::preset_long_slow);

    lien.echec_a = 0;
    etat.en_suspens.reset();
    // A failed attempt also returns true. It puts the error in the status and leaves the
    // configuration time at the 42 of the earlier attempt.
    EXPECT_TRUE(tenter(50));
    EXPECT_EQ(statut.erreur, "Réglage automatique du module impossible : port fermé");
    EXPECT_EQ(statut.derniere_configuration_ms, 42u);
}

}  // namespace
}  // namespace tarvik::radio::poste
