#include "moteur/chiffrement/primitives.h"

#include <gtest/gtest.h>

#include <string>

#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/constantes.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"

namespace tarvik::chiffrement {
namespace {

Octets hex(std::string_view texte) {
    auto o = octets_depuis_hex(texte);
    EXPECT_TRUE(o) << texte;
    return o.value_or(Octets{});
}

Octets suite(std::uint8_t debut, std::size_t n) {
    Octets o(n);
    for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(debut + i);
    return o;
}

Cle32 cle_de(const Octets& o) { return Cle32(std::span<const std::uint8_t, 32>(o.data(), 32)); }

TEST(HkdfSha256, MatchesRfc5869Vectors) {
    struct Cas {
        const char* nom;
        Octets ikm, sel, info;
        const char* okm;
    };
    const Cas cas[] = {
        {"A.1", Octets(22, 0x0b), suite(0x00, 13), suite(0xf0, 10),
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"A.2", suite(0x00, 80), suite(0x60, 80), suite(0xb0, 80),
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09"
         "da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"A.3", Octets(22, 0x0b), Octets{}, Octets{},
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const auto& c : cas) {
        const Octets attendu = hex(c.okm);
        Octets sortie(attendu.size());
        hkdf_sha256(c.ikm, c.sel, c.info, sortie);
        EXPECT_EQ(sortie, attendu) << c.nom;
    }
}

// These values key every stored file, database and backup. If this test
// fails, old data can no longer be read: restore the constants, do not
// update the expectations.
TEST(ConstantesFigees, WidthsAndGoldenDerivationsNeverChange) {
    EXPECT_EQ(std::string(sel_derivation), "tarvik");
    EXPECT_EQ(std::string(libelle_base), "tarvik-base-sqlc-v1");
    EXPECT_EQ(std::string(libelle_fichiers), "tarvik-fichiers-v1");
    EXPECT_EQ(std::string(libelle_enveloppe_coffre), "tarvik-coffre-code-v1");
    EXPECT_EQ(sel_derivation.size(), 6u);
    EXPECT_EQ(libelle_base.size(), 19u);
    EXPECT_EQ(libelle_fichiers.size(), 18u);
    EXPECT_EQ(libelle_enveloppe_coffre.size(), 21u);

    // Expected values computed with python3-cryptography's HKDF and `openssl kdf`.
    const Cle32 maitre = cle_de(suite(0x00, 32));
    EXPECT_EQ(hex_majuscules(deriver_cle(maitre, libelle_base).octets()),
              "6F7002ED4BCFAAD154E6E681D7656774DB80C181F3BB928DEEFB436959B73EE4");
    EXPECT_EQ(hex_majuscules(cle_fichiers(maitre).octets()),
              "F84A17D686896769CD622ADC0A7CFD0E7CDCAF05BA4B67B7EFE6D53439349A59");
    EXPECT_EQ(cle_sqlcipher_hex(cle_de(Octets(32, 0xff))),
              "x'D611205C0D8F4E9C506491E0392F141E6807BB413802E72EB4EC74A0A9D100E9'");
}

TEST(AesGcm, SealsInPlaceAndRefusesAnyChange) {
    const Cle32 cle = cle_de(suite(0x40, 32));
    const Octets nonce = suite(0x10, taille_nonce);
    const Octets aad = {'e', 'n', 't', 'e', 't', 'e'};
    const Octets clair = {'b', 'o', 'n', 'j', 'o', 'u', 'r'};
    Octets donnees = clair;
    std::array<std::uint8_t, taille_etiquette> etiquette{};
    const std::span<const std::uint8_t, taille_nonce> n(nonce.data(), taille_nonce);
    sceller_aes_gcm(cle, n, aad, donnees, etiquette);
    EXPECT_NE(donnees, clair);

    Octets copie = donnees;
    EXPECT_TRUE(ouvrir_aes_gcm(cle, n, aad, copie, etiquette));
    EXPECT_EQ(copie, clair);

    Octets autre_aad = aad;
    autre_aad[0] ^= 1;
    copie = donnees;
    EXPECT_FALSE(ouvrir_aes_gcm(cle, n, autre_aad, copie, etiquette));
    EXPECT_EQ(copie, Octets(clair.size(), 0)) << "bytes of a refused opening must be wiped";
    auto mauvaise = etiquette;
    mauvaise[15] ^= 0x80;
    copie = donnees;
    EXPECT_FALSE(ouvrir_aes_gcm(cle, n, aad, copie, mauvaise));
}

TEST(OctetsAleatoires, FillTheWholeBufferAndNeverRepeat) {
    Octets a(64, 0), b(64, 0);
    octets_aleatoires(a);
    octets_aleatoires(b);
    EXPECT_NE(a, b);
    EXPECT_NE(a, Octets(64, 0));
    // The last bytes are drawn too, not only the first.
    EXPECT_NE(Octets(a.begin() + 48, a.end()), Octets(16, 0));
}

TEST(Hex, UpperCaseTwoDigitsPerByteAndStrictDecoding) {
    EXPECT_EQ(hex_majuscules(Octets{0x0a, 0x00, 0xff, 0x5c}), "0A00FF5C");
    EXPECT_EQ(octets_depuis_hex("0a00Ff5C"), (Octets{0x0a, 0x00, 0xff, 0x5c}));
    EXPECT_FALSE(octets_depuis_hex("abc"));
    EXPECT_FALSE(octets_depuis_hex("zz"));
    EXPECT_EQ(octets_depuis_hex(""), Octets{});
}

TEST(DeriverCle, LabelsAndKeysGiveUnrelatedKeys) {
    const Cle32 a = cle_de(suite(0x00, 32));
    Cle32 b = a;
    b.data()[31] ^= 1;
    EXPECT_FALSE(deriver_cle(a, libelle_base) == deriver_cle(a, libelle_fichiers));
    EXPECT_FALSE(deriver_cle(a, libelle_base) == deriver_cle(b, libelle_base));
    EXPECT_TRUE(deriver_cle(a, libelle_base) == deriver_cle(a, libelle_base));
    Cle32 c = a;
    effacer_cle(c);
    EXPECT_TRUE(c == Cle32());
}

}  // namespace
}  // namespace tarvik::chiffrement
