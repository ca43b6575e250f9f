/*
 * Seals small bodies of named entries under a phrase, reads them back whole, damaged or rebuilt,
 * and compares either the content or the exact error sentence. corps_exemple supplies the
 * plaintext body, and archive_avec_entete swaps the header in front of a sealed one. The offsets
 * come from one layout: a 20-byte first line, a 4-byte little-endian header length, the header, a
 * 12-byte nonce, then ciphertext ending in a 16-byte tag. The last test reads that layout with a
 * Python script, so a change of format must be made there too.
 */
#include "app/sauvegarde/archive.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

const std::string phrase = "la marée monte à Saint-Malo";

using tarvik::test::message_de;

// The order of the entries matters to the Python test, which prints names as they were written.
// cle sets the length of the transport key: 31 gives a body that seals but is refused on reading.
OctetsSecrets corps_exemple(std::size_t cle = 32) {
    OctetsSecrets corps;
    ajouter_entree(corps, "manifeste.json", octets_de(texte_manifeste({1, "2026-12-16 10:30:00", "0.1.63", true})));
    ajouter_entree(corps, "transport.cle", std::vector<std::uint8_t>(cle, 0xAB));
    ajouter_entree(corps, "fichier/radio/messages.jsonl", octets_de("{\"texte\":\"RDV au gymnase\"}\n"));
    ajouter_entree(corps, "base/foyer", std::vector<std::uint8_t>(1000, 7));
    return corps;
}

// Rebuilds an archive around a header text of our choice, sealed with the real key.
Octets archive_avec_entete(const std::string& entete, OctetsSecrets corps) {
    const Octets bonne = sceller_sauvegarde(std::move(corps), phrase, "2026-12-16 10:30:00");
    // Two of the four length bytes are enough while the header stays under 65536 bytes: bytes 200
    // and 0 would give h = 200, so the nonce would start at 224.
    const std::uint32_t h = static_cast<std::uint32_t>(bonne[20]) | static_cast<std::uint32_t>(bonne[21]) << 8;
    Octets a(bonne.begin(), bonne.begin() + 20);
    for (int i = 0; i < 4; ++i) a.push_back(static_cast<std::uint8_t>(entete.size() >> (8 * i)));
    a.insert(a.end(), entete.begin(), entete.end());
    // Nonce, ciphertext and tag are kept as they were sealed against the old header. With another
    // header in front, reading can get as far as the tag check but not past it.
    a.insert(a.end(), bonne.begin() + 24 + h, bonne.end());
    return a;
}

TEST(Archive, RoundTripKeepsEveryEntryAndTrimsThePhrase) {
    const Octets a = sceller_sauvegarde(corps_exemple(), phrase, "2026-12-16 10:30:00");
    const auto c = lire_sauvegarde(a, "  " + phrase + "\n");
    EXPECT_EQ(c.manifeste.cree_le, "2026-12-16 10:30:00");
    EXPECT_TRUE(c.manifeste.documents);
    EXPECT_EQ(c.transport.data()[0], 0xAB);
    // The manifest and the transport key stay in the map as well as in their own fields, hence
    // four entries and not two.
    ASSERT_EQ(c.entrees.size(), 4u);
    EXPECT_EQ(c.entrees.begin()->first, "base/foyer") << "ordered by name";
    EXPECT_EQ(c.entrees.at("base/foyer").size(), 1000u);
    const auto& m = c.entrees.at("fichier/radio/messages.jsonl");
    EXPECT_EQ(std::string(m.data(), m.data() + m.size()), "{\"texte\":\"RDV au gymnase\"}\n");

    // 65560 is 24 + 65536, the fixed part plus the longest header accepted, so this prefix is
    // enough to read the date and the costs, without the phrase. min keeps first() inside an
    // archive shorter than that.
    const auto e = lire_entete_sauvegarde(std::span(a).first(std::min<std::size_t>(a.size(), 65560)));
    EXPECT_EQ(e.cree_le, "2026-12-16 10:30:00");
    EXPECT_EQ(e.memoire_kib, 65536u);
    EXPECT_EQ(e.passes, 3u);
    EXPECT_EQ(e.sel.size(), 24u);
    const std::uint32_t h = a[20] | a[21] << 8;
    EXPECT_EQ(std::string(a.begin() + 24, a.begin() + 24 + h).rfind("{\"version\":1,\"cree_le\":", 0), 0u);
}

TEST(Archive, EveryDamageGetsItsOwnSentence) {
    const Octets bonne = sceller_sauvegarde(corps_exemple(), phrase, "2026-12-16 10:30:00");
    const std::uint32_t h = bonne[20] | bonne[21] << 8;
    // XOR with 1 flips one bit and keeps the length. Index 18 is the digit 1 that ends the first
    // line's text, which becomes 0.
    auto modifiee = [&](std::size_t i) {
        Octets a = bonne;
        a[i] ^= 0x01;
        return a;
    };
    struct Cas {
        const char* nom;
        Octets archive;
        std::string phrase;
        std::string message;
    };
    Octets seize(bonne.begin(), bonne.begin() + 16);
    Octets vingt(bonne.begin(), bonne.begin() + 20);
    Octets entete_trop_long(bonne.begin(), bonne.begin() + 24);
    // The bytes 01 00 01 00 read as 0x00010001 = 65537, one more than the 65536 allowed. The copy
    // stops at byte 24, so the length has to be refused before the reader looks for that many
    // bytes.
    entete_trop_long[20] = 0x01, entete_trop_long[21] = 0x00, entete_trop_long[22] = 0x01, entete_trop_long[23] = 0;
    Octets coupee(bonne.begin(), bonne.begin() + 24 + h + 5);
    // The header has 24 characters before the date, so offset 30 is the month's second digit and
    // 2026-12 becomes 2026-13. That still parses; only the tag, which covers the header too, shows
    // the change. A wrong phrase and altered bytes share one sentence because authenticated
    // decryption cannot tell them apart.
    const Cas cas[] = {
        {"too short", seize, phrase, "Ce fichier n'est pas une sauvegarde de Tarvik."},
        {"line altered", modifiee(18), phrase, "Ce fichier n'est pas une sauvegarde de Tarvik."},
        {"line only", vingt, phrase, "sauvegarde tronquée"},
        {"header over 64 KiB", entete_trop_long, phrase, "sauvegarde endommagée : en-tête de 65537 octets"},
        {"no nonce", coupee, phrase, "sauvegarde tronquée"},
        {"date altered", modifiee(24 + 30), phrase, "Phrase de passe incorrecte, ou fichier endommagé."},
        {"body altered", modifiee(bonne.size() - 40), phrase, "Phrase de passe incorrecte, ou fichier endommagé."},
        {"tag altered", modifiee(bonne.size() - 1), phrase, "Phrase de passe incorrecte, ou fichier endommagé."},
        {"space inside the phrase", bonne, "la marée  monte à Saint-Malo", "Phrase de passe incorrecte, ou fichier endommagé."},
    };
    for (const Cas& c : cas) EXPECT_EQ(message_de([&] { lire_sauvegarde(c.archive, c.phrase); }), c.message) << c.nom;
}

TEST(Archive, HeaderFormsAndCostsAreCheckedBeforeTheBody) {
    struct Cas {
        std::string entete;
        std::string message;  // empty: reads
    };
    // A well-formed salt, so that a case which uses it fails for the field it varies and not for
    // the salt.
    const std::string sel = "AAAAAAAAAAAAAAAAAAAAAA==";
    // The first cases must name the header's fault, which shows that it is checked before
    // decryption. Costs are bounded both ways: Argon2 itself refuses 4 KiB or 0 passes, while
    // 1048576 KiB or 16 passes meet a limit with its own sentence. The last two show what is
    // tolerated: surrounding spaces, an array in place of an object, free key order, an unknown
    // key and version 0.
    const Cas cas[] = {
        {R"({"version":2,"cree_le":"x","sel":")" + sel + R"(","memoire_kib":65536,"passes":3})",
         "Sauvegarde faite par une version plus récente de Tarvik : mettez Tarvik à jour pour la restaurer."},
        {R"({"version":1,"cree_le":"x","sel":")" + sel + R"(","memoire_kib":4,"passes":3})", "Argon2 : Memory cost is too small"},
        {R"({"version":1,"cree_le":"x","sel":")" + sel + R"(","memoire_kib":65536,"passes":0})", "Argon2 : Time cost is too small"},
        {R"({"version":1,"cree_le":"x","sel":")" + sel + R"(","memoire_kib":4000000000,"passes":3})",
         "Argon2 : coût trop élevé pour cet appareil (4000000000 KiB, 3 passes)"},
        {R"({"version":1,"cree_le":"x","sel":")" + sel + R"(","memoire_kib":1048576,"passes":3})",
         "Argon2 : coût trop élevé pour cet appareil (1048576 KiB, 3 passes)"},
        {R"({"version":1,"cree_le":"x","sel":")" + sel + R"(","memoire_kib":65536,"passes":16})",
         "Argon2 : coût trop élevé pour cet appareil (65536 KiB, 16 passes)"},
        // An empty salt decodes to nothing and Argon2 refuses it.
        {R"({"version":1,"cree_le":"x","sel":"","memoire_kib":65536,"passes":3})", "Argon2 : Salt is too short"},
        {R"({"version":1,"cree_le":"x","sel":"pas*base64","memoire_kib":65536,"passes":3})",
         "sel de la sauvegarde illisible: base64 invalide"},
        {R"({"version":1,"cree_le":"x","memoire_kib":65536,"passes":3})",
         "en-tête de la sauvegarde illisible: clé « sel » absente"},
        {R"({"version":1,"version":1,"cree_le":"x","sel":")" + sel + R"(","memoire_kib":65536,"passes":3})",
         "en-tête de la sauvegarde illisible: JSON invalide : clé « version » en double"},
        // Both accepted forms read; with this header the tag cannot verify.
        {R"( [1,"x",")" + sel + R"(",65536,3] )", "Phrase de passe incorrecte, ou fichier endommagé."},
        {R"({"passes":3,"inconnue":true,"version":0,"cree_le":"x","sel":")" + sel + R"(","memoire_kib":65536})",
         "Phrase de passe incorrecte, ou fichier endommagé."},
    };
    for (const Cas& c : cas) {
        // The body is built anew for each case because sealing consumes it.
        const Octets a = archive_avec_entete(c.entete, corps_exemple());
        EXPECT_EQ(message_de([&] { lire_sauvegarde(a, phrase); }), c.message) << c.entete;
    }
}

TEST(Archive, BodyMustHoldWholeEntriesAManifestAndA32ByteKey) {
    // corps is taken by value and then moved from, so a body passed by name stays whole in the
    // caller.
    auto lire = [](OctetsSecrets corps) {
        const Octets a = sceller_sauvegarde(std::move(corps), phrase, "2026-12-16 10:30:00");
        return message_de([&] { lire_sauvegarde(a, phrase); });
    };
    // An empty body does not count as truncated: it holds no entry, and the manifest is the first
    // one missed. With the manifest alone, the key comes next.
    EXPECT_EQ(lire(OctetsSecrets()), "sauvegarde incomplète : manifeste absent");
    OctetsSecrets sans_cle;
    ajouter_entree(sans_cle, "manifeste.json", octets_de(texte_manifeste({})));
    EXPECT_EQ(lire(sans_cle), "sauvegarde incomplète : clé de transport absente");
    EXPECT_EQ(lire(corps_exemple(31)), "clé de 32 octets attendue");
    OctetsSecrets un_de_plus = corps_exemple();
    const std::uint8_t z = 0;
    // One byte is left after the last whole entry, too few for the two-byte name length of
    // another.
    un_de_plus.ajouter(std::span(&z, 1));
    EXPECT_EQ(lire(un_de_plus), "archive de la sauvegarde tronquée.");
    OctetsSecrets mauvais_nom = corps_exemple();
    ajouter_entree(mauvais_nom, "\xff\xfe", octets_de("x"));
    EXPECT_EQ(lire(mauvais_nom), "nom d'entrée illisible: UTF-8 invalide");

    // A NUL would cut a file name short; no control character belongs in a name.
    const std::pair<std::string, std::string> controles[] = {
        {std::string("fichier/import-personnel/a") + '\0' + "b", "U+0000"},
        {"fichier/import-personnel/a\nb", "U+000A"},
        {"fichier/radio/\x1b[2J", "U+001B"},
        {"fichier/import-personnel/\x7f", "U+007F"},
        {"fichier/import-personnel/a\xc2\x85", "U+0085"},
    };
    // U+0085 is the two bytes C2 85 in UTF-8, so the check has to work on decoded characters: a
    // test for bytes below 0x20 would let it through.
    for (const auto& [nom, code] : controles) {
        OctetsSecrets corps = corps_exemple();
        ajouter_entree(corps, nom, octets_de("x"));
        EXPECT_EQ(lire(corps), "nom d'entrée illisible: caractère de contrôle " + code) << code;
    }
    OctetsSecrets accentue = corps_exemple();
    // C2 A0 is U+00A0, just past the control range that ends at U+009F.
    ajouter_entree(accentue, "fichier/import-personnel/reçu\xc2\xa0été.pdf", octets_de("x"));
    EXPECT_EQ(lire(accentue), "<pas d'erreur>") << "accents and a no-break space are not control characters";

    OctetsSecrets deux_fois = corps_exemple();
    ajouter_entree(deux_fois, "fichier/radio/messages.jsonl", octets_de("second"));
    // The date "x" passes through sealing and reading, so neither demands the form of a date.
    const auto c = lire_sauvegarde(sceller_sauvegarde(std::move(deux_fois), phrase, "x"), phrase);
    EXPECT_EQ(c.entrees.at("fichier/radio/messages.jsonl").size(), 6u) << "the later entry wins";

    OctetsSecrets long_nom;
    // A name's length is stored in two bytes. 65535 is the largest that fits; 65536 would wrap to
    // 0 and shift the reading of what follows.
    EXPECT_NO_THROW(ajouter_entree(long_nom, std::string(65535, 'n'), {}));
    EXPECT_EQ(message_de([&] { ajouter_entree(long_nom, std::string(65536, 'n'), {}); }), "nom d'entrée trop long");
}

// Python's cryptography and argon2 modules, knowing only the format, open our archive.
TEST(Archive, AnIndependentReaderOpensOurArchive) {
    test::exiger_python_cryptography();
    test::DossierTemporaire d;
    const Octets a = sceller_sauvegarde(corps_exemple(), phrase, "2026-12-16 10:30:00");
    const auto chemin = d / "tarvik-sauvegarde-20261216-1030.tarvik";
    // No key is given here, and the script finds the archive's first line at byte 0, so the file
    // on disk is the archive itself with no second layer of encryption.
    ecrire_fichier_protege(chemin, a);
    // The phrase is stripped and encoded as UTF-8, and the header's raw bytes serve as associated
    // data. An entry is a two-byte name length, the name, an eight-byte content length and the
    // content: "base/foyer" with 1000 bytes takes 2 + 10 + 8 + 1000 = 1020.
    const std::string script = R"(
import sys, json, struct, base64
from argon2.low_level import hash_secret_raw, Type
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
data = open(sys.argv[1], 'rb').read()
assert data[:20] == b'TARVIK-SAUVEGARDE-1\n'
h = struct.unpack('<I', data[20:24])[0]
header = data[24:24 + h]
e = json.loads(header)
key = hash_secret_raw(sys.argv[2].strip().encode(), base64.b64decode(e['sel']), time_cost=e['passes'],
                      memory_cost=e['memoire_kib'], parallelism=1, hash_len=32, type=Type.ID, version=19)
nonce = data[24 + h:36 + h]
body = AESGCM(key).decrypt(nonce, data[36 + h:], header)
i, names = 0, []
while i < len(body):
    l = struct.unpack('<H', body[i:i + 2])[0]; name = body[i + 2:i + 2 + l].decode(); i += 2 + l
    d = struct.unpack('<Q', body[i:i + 8])[0]; i += 8 + d
    names.append(name)
print(','.join(names))
)";
    const auto py = d.ecrire("lire.py", script);
    // The phrase holds spaces, so it must be quoted to reach the script as one argument.
    const auto sortie = test::lancer(test::programme_python() + " " + test::guillemets(py.string()) + " " +
                                     test::guillemets(chemin.string()) + " " + test::guillemets(phrase));
    EXPECT_EQ(sortie.code, 0);
    // This is the order of writing, unlike the map of lire_sauvegarde, which puts base/foyer
    // first.
    EXPECT_EQ(sortie.texte, "manifeste.json,transport.cle,fichier/radio/messages.jsonl,base/foyer\n");
}

}  // namespace
}  // namespace tarvik::app
