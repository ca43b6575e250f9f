// The sync announcement: what it opens to, and every datagram it drops.
#include "radio/reseau/annonce_foyer.h"

#include <gtest/gtest.h>

#include "tests/radio/reseau/foyer_essai.h"

namespace tarvik::radio::reseau {
namespace {

using essai::cle_de;

TEST(AnnonceFoyer, OpensUnderItsHouseholdOnlyAndDropsWhatIsCutOrAltered) {
    const Cle32 foyer = cle_de(1);
    const Cle32 cle = cle_annonce_foyer(foyer);
    const IdentifiantGroupe groupe = identifiant_groupe_foyer(foyer);
    const NonceAnnonce nonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const PresenceAppareil p{123456789, "Cuisine", 0xFEDCBA9876543210ull, 48871};
    const Octets d = sceller_annonce_foyer(cle, groupe, nonce, p);
    // The size is the header, the body and a 16-byte AES-GCM tag.
    ASSERT_EQ(d.size(), taille_entete_annonce + corps_annonce_foyer(p).size() + 16);
    EXPECT_EQ(ouvrir_annonce_foyer(cle, groupe, d), p);

    const Cle32 autre = cle_de(2);
    EXPECT_FALSE(ouvrir_annonce_foyer(cle_annonce_foyer(autre), identifiant_groupe_foyer(autre), d))
        << "another household";
    // The key is the right one here, so the group identifier alone has to cause the refusal.
    EXPECT_FALSE(ouvrir_annonce_foyer(cle, identifiant_groupe_foyer(autre), d));
    // The offsets touch the leading mark, its version byte, the rest of the clear header, the
    // first sealed byte and the last byte of the tag. One flipped bit in any of them must fail.
    for (const std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{15}, std::size_t{24},
                                d.size() - 1}) {
        Octets change = d;
        change[i] ^= 1;
        EXPECT_FALSE(ouvrir_annonce_foyer(cle, groupe, change)) << "byte " << i;
    }
    // A 24-byte header and a 16-byte tag need 40 bytes, so 39 cannot hold both.
    EXPECT_FALSE(ouvrir_annonce_foyer(cle, groupe, std::span(d).first(39)));
    // A 40-byte datagram with a valid tag but an empty body does not decode.
    const Octets vide = [&] {
        Octets o(d.begin(), d.begin() + 24);
        o.resize(40);
        std::span<std::uint8_t> t(o);
        // The copied header carries the same nonce and is authenticated with the tag, so
        // decryption succeeds and the refusal has to come from reading the body.
        chiffrement::sceller_aes_gcm(cle, std::span<const std::uint8_t, 12>(nonce), t.first(24), t.subspan(24, 0),
                                     t.last<16>());
        return o;
    }();
    EXPECT_FALSE(ouvrir_annonce_foyer(cle, groupe, vide));
}

TEST(AnnonceFoyer, ANameIsCutTo64CharactersAndAPortMustFitIn16Bits) {
    const Cle32 foyer = cle_de(3);
    const Cle32 cle = cle_annonce_foyer(foyer);
    const IdentifiantGroupe groupe = identifiant_groupe_foyer(foyer);
    std::string long_nom;
    // Each "é" takes two bytes in UTF-8: 70 characters are 140 bytes, and the 64 that are kept are
    // 128.
    for (int i = 0; i < 70; ++i) long_nom += "é";
    const auto lu = ouvrir_annonce_foyer(cle, groupe, sceller_annonce_foyer(cle, groupe, {}, {5, long_nom, 1, 2}));
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->nom.size(), 128u);

    // The body is written field by field so that the port can be 65536, one more than 16 bits
    // hold.
    Octets corps;
    ecrire_varint(corps, 5);
    ecrire_chaine(corps, "x");
    ecrire_varint(corps, 1);
    ecrire_varint(corps, 65536);
    Octets d{'Z', 'Q', 'F', 1};
    d.insert(d.end(), groupe.begin(), groupe.end());
    // Growing to 24 bytes leaves zeros after the group, which is the nonce used for sealing below.
    // The tag is valid, so the port is what gets refused.
    d.resize(24);
    d.insert(d.end(), corps.begin(), corps.end());
    d.resize(d.size() + 16);
    std::span<std::uint8_t> t(d);
    const NonceAnnonce zero{};
    chiffrement::sceller_aes_gcm(cle, std::span<const std::uint8_t, 12>(zero), t.first(24), t.subspan(24, corps.size()),
                                 t.last<16>());
    EXPECT_FALSE(ouvrir_annonce_foyer(cle, groupe, d));
}

}  // namespace
}  // namespace tarvik::radio::reseau
