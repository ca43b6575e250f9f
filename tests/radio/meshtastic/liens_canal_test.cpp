// Channel links: every refusal in its order, the lenient reading, and
// links written then read back (by us and by basenc).
#include "radio/meshtastic/liens_canal.h"

#include "moteur/commun/erreur.h"
#include "radio/meshtastic/client.h"
#include "radio/meshtastic/proto.h"
#include "tests/kit/outils_externes.h"
#include "tests/radio/octets_essai.h"

#include "tests/radio/meshtastic/faux_module.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik::radio::meshtastic {
namespace {

using essai::operator+;

// Wraps contenu as a length-delimited protobuf field: tag, length, then the bytes. For example,
// ld(1, {0x12, 0x05}) gives 0A 02 12 05. The content is not checked, which lets a test put broken
// bytes inside a well-formed field.
Octets ld(std::uint32_t numero, const Octets& contenu) {
    Octets o;
    ecrire_champ_proto(o, numero, contenu);
    return o;
}
// The same for a varint field: vi(7, 3) gives 38 03.
Octets vi(std::uint32_t numero, std::uint64_t v) {
    Octets o;
    ecrire_champ_varint(o, numero, v);
    return o;
}

// Drops the padding as well as changing the alphabet, since the links are expected to carry no
// '='.
std::string base64url(const Octets& o) {
    std::string s = essai::base64(o);
    while (!s.empty() && s.back() == '=') s.pop_back();
    for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return s;
}

// An accepted link gives the empty string, so "" in the table below means no refusal. Only Erreur
// is caught; another exception fails the test.
std::string refus(std::string_view lien) {
    try {
        lire_lien_canal(lien);
    } catch (const Erreur& e) {
        return e.what();
    }
    return "";
}

// The two keys differ in fill as well as length, so a test with two channels can tell whose key
// was kept.
const Octets cle16 = essai::repete(0x5A, 16);
const Octets cle32 = essai::repete(0xC1, 32);

// Channel settings as a link holds them: key in field 2, name in field 3.
Octets reglages(const Octets& cle, std::string_view nom) { return ld(2, cle) + ld(3, essai::brut(nom)); }

// A link with several faults must report the one checked first, so some cases carry two on
// purpose. Reordering the checks in the reader changes which phrase comes out.
TEST(LiensCanal, RefusDansLOrdre) {
    const std::string illisible = "Lien illisible : copiez-le en entier.";
    const std::string public_ =
        "Ce lien désigne un canal public, dont la clé est connue de tous : il ne protège pas le groupe.";
    const std::string manuel =
        "Ce lien impose un réglage radio manuel, que Tarvik ne gère pas : choisissez un préréglage.";
    const std::string region = "Ce lien règle les modules pour une région radio que Tarvik ne gère pas : seules "
                               "l'Europe (868 MHz) et les États-Unis (915 MHz) le sont.";
    // The host is an arbitrary one: the accepted case at the end of the table also shows that the
    // host is not checked.
    const auto lien = [](const Octets& ensemble) { return "https://x.test/e/#" + base64url(ensemble); };
    const Octets lora_eu = ld(2, config_lora_neuve(0, false));
    struct Cas {
        std::string lien;
        std::string phrase;
    };
    // A one-byte key with an overlong name is refused as public, and a ten-byte key with an
    // overlong name is refused for the name: public comes first, then name, then key length.
    // Likewise use_preset 0 with region 9 is refused as manual, before the region. Name length
    // counts bytes: seven "é" make 14, over the limit of 11, while "Onze lettre" is exactly 11 and
    // passes. 0A 05 01 promises five bytes and holds one.
    const Cas cas[] = {
        // The published default channel: key 01.
        {"https://meshtastic.org/e/#CgMSAQESBggBQANIAQ", public_},
        {"#Cg*A", illisible},
        {"#Cg A", illisible},
        {lien(Octets{0x0A, 0x05, 0x01}), illisible + ": champ protobuf tronqué"},
        {lien(Octets{0x0B}), illisible + ": type de champ protobuf non géré : 3"},
        {lien(ld(1, Octets{0x12, 0x05})), "champ protobuf tronqué"},
        {lien(ld(1, reglages(cle16, "Foyer")) + ld(2, Octets{0x08})), "varint tronqué"},
        {lien(lora_eu), "Ce lien ne contient aucun canal."},
        {lien(vi(1, 3) + lora_eu), "Ce lien ne contient aucun canal."},
        {lien(ld(1, reglages({}, "")) + lora_eu), public_},
        {lien(ld(1, reglages({7}, "Un nom bien trop long")) + lora_eu), public_},
        {lien(ld(1, reglages(cle16, "Foyer")) + ld(2, vi(2, 1) + vi(7, 3))), manuel},
        {lien(ld(1, reglages(cle16, "Foyer")) + ld(2, vi(1, 0) + vi(7, 9))), manuel},
        {lien(ld(1, reglages(cle16, "Foyer")) + ld(2, vi(1, 1) + vi(7, 2))), region},
        {lien(ld(1, reglages(cle16, " \t ")) + lora_eu), "Donnez un nom au canal."},
        {lien(ld(1, reglages(cle16, "ééééééé")) + lora_eu), "Nom de canal trop long : 11 caractères au plus, sans accent."},
        {lien(ld(1, reglages(essai::repete(1, 10), "ééééééé")) + lora_eu), "Nom de canal trop long : 11 caractères au plus, sans accent."},
        {lien(ld(1, reglages(essai::repete(1, 10), "Foyer")) + lora_eu), "Clé de canal de 10 octets : il en faut 16 ou 32."},
        {lien(ld(1, reglages(essai::repete(1, 33), "Foyer"))), "Clé de canal de 33 octets : il en faut 16 ou 32."},
        {lien(ld(1, reglages(cle16, "Onze lettre"))), ""},
    };
    for (const auto& c : cas) EXPECT_EQ(refus(c.lien), c.phrase) << c.lien;
}

TEST(LiensCanal, LectureSouple) {
    // Bytes of 0xFF encode to runs of the last base64 character, '_' or '/', which is where the
    // two alphabets part.
    const Octets cle_haute = essai::repete(0xFF, 32);
    const Octets ensemble = ld(1, reglages(cle_haute, " Famille ")) + ld(2, config_lora_neuve(4, true));
    const CanalPrive attendu{"Famille", cle_haute, 4, true};
    const std::string b64 = base64url(ensemble);
    ASSERT_NE(b64.find_first_of("-_"), std::string::npos);  // the alphabets differ in this text
    std::string classique = b64;
    for (char& c : classique) c = c == '-' ? '+' : c == '_' ? '/' : c;
    // The text is 59 bytes, so its proper padding is one '='; the "==" variant shows that the
    // padding count is not enforced. Characters after the first '=' are ignored, though the same
    // '*' inside the text is refused in the test above.
    for (const std::string& lien :
         {"https://meshtastic.org/e/#" + b64, b64, "  \n https://a/#b#" + b64 + " \r\n", "x#" + b64 + "#",
          "#" + classique + "==", "#" + b64 + "=*!"}) {
        EXPECT_EQ(lire_lien_canal(lien), attendu) << lien;
    }
    // No LoRaConfig: LongFast in Europe; region 0 reads as Europe; any preset number is read.
    EXPECT_EQ(lire_lien_canal(base64url(ld(1, reglages(cle16, "A")))), (CanalPrive{"A", cle16, 0, false}));
    EXPECT_EQ(lire_lien_canal(base64url(ld(1, reglages(cle16, "A")) + ld(2, vi(1, 1) + vi(2, 9)))),
              (CanalPrive{"A", cle16, 9, false}));
    // First settings field, last LoRaConfig.
    const Octets double_ = ld(1, reglages(cle16, "Premier")) + ld(2, config_lora_neuve(1, true)) +
                           ld(1, reglages(cle32, "Second")) + ld(2, vi(1, 1) + vi(2, 4));
    // The last LoRaConfig replaces the earlier one whole: it has no region field, so the result is
    // Europe and not the US region of the first.
    EXPECT_EQ(lire_lien_canal(base64url(double_)), (CanalPrive{"Premier", cle16, 4, false}));
}

TEST(LiensCanal, EcritPuisRelu) {
    const CanalPrive canaux[] = {
        {"Foyer", cle16, 0, false}, {"Famille", cle32, 1, true}, {"Onze lettre", cle16, 4, false}, {"Éte", cle32, 4, true}};
    for (const auto& canal : canaux) {
        const std::string lien = ecrire_lien_canal(canal);
        // Must hold before going on, because the substr below cuts the prefix off by its length.
        ASSERT_EQ(lien.rfind(prefixe_lien_canal, 0), 0u) << lien;
        EXPECT_EQ(lien.find('='), std::string::npos);
        EXPECT_EQ(lire_lien_canal(lien), canal) << lien;
        EXPECT_EQ(lire_lien_canal(ecrire_lien_canal(canal, "tarvik:canal#")), canal);

        // basenc wants the padding our links leave out.
        std::string partie = lien.substr(prefixe_lien_canal.size());
        // The outer modulo keeps a text that is already a multiple of four from gaining four '='.
        // For "Foyer" the 37 bytes make 50 characters, 50 % 4 is 2, and two '=' are added.
        partie.append((4 - partie.size() % 4) % 4, '=');
        // od needs -v, or identical rows would collapse into a '*' and the hex would no longer
        // match.
        const auto sortie = test::lancer("printf %s " + test::guillemets(partie) +
                                         " | basenc --base64url -d | od -An -v -tx1 | tr -d ' \\n'");
        Octets reglages_attendus = ld(2, canal.cle) + ld(3, essai::brut(canal.nom));
        const Octets ensemble = ld(1, reglages_attendus) + ld(2, config_lora_neuve(canal.preset, canal.region_us));
        std::string hex;
        for (const std::uint8_t b : ensemble) {
            static constexpr char chiffres[] = "0123456789abcdef";
            hex += chiffres[b >> 4];
            hex += chiffres[b & 15];
        }
        EXPECT_EQ(sortie.texte, hex) << lien;
    }
    // LongFast carries no modem_preset; every LoRaConfig ends with hop limit 3 and transmit on.
    EXPECT_EQ(config_lora_neuve(0, false), (Octets{0x08, 0x01, 0x38, 0x03, 0x40, 0x03, 0x48, 0x01}));
    // An empty prefix gives the bare base64 text, with no '#' in front.
    EXPECT_EQ(ecrire_lien_canal({"A", cle16, 0, false}, ""),
              base64url(ld(1, reglages(cle16, "A")) + ld(2, Octets{0x08, 0x01, 0x38, 0x03, 0x40, 0x03, 0x48, 0x01})));
}

}  // namespace
}  // namespace tarvik::radio::meshtastic
