// Varints, zigzag, fixed-width numbers and texts as the radio codecs read
// and write them.
#include "radio/primitives.h"

#include "moteur/commun/erreur.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace tarvik::radio {

namespace {

[[noreturn]] void tronque() { throw Erreur("message tronqué"); }

// Length of the sequence a lead byte opens, 0 when it opens none.
std::size_t longueur_sequence(std::uint8_t tete) {
    // Lead bytes 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only open overlong
    // forms, and those from 0xF5 up would pass U+10FFFF; all of them end at 0.
    if (tete < 0x80) return 1;
    if (tete >= 0xC2 && tete <= 0xDF) return 2;
    if (tete >= 0xE0 && tete <= 0xEF) return 3;
    if (tete >= 0xF0 && tete <= 0xF4) return 4;
    return 0;
}

// The range the second byte must fall in after `tete` (no overlong form, no
// surrogate, nothing past U+10FFFF); later bytes are 0x80 to 0xBF.
std::pair<std::uint8_t, std::uint8_t> bornes_second(std::uint8_t tete) {
    // For instance E0 80 would be overlong, ED A0 would open the surrogate U+D800, and F4 90 would
    // be U+110000.
    switch (tete) {
        case 0xE0: return {0xA0, 0xBF};
        case 0xED: return {0x80, 0x9F};
        case 0xF0: return {0x90, 0xBF};
        case 0xF4: return {0x80, 0x8F};
        default: return {0x80, 0xBF};
    }
}

}  // namespace

std::span<const std::uint8_t> LecteurOctets::prendre(std::size_t n) {
    // Comparing with what is left, rather than adding `n` to the position, cannot overflow on a
    // huge length. The throw comes before the position moves. The slice answered is a view into
    // the caller's buffer, not a copy.
    if (n > reste()) tronque();
    const auto tranche = octets_.subspan(position_, n);
    position_ += n;
    return tranche;
}

std::int32_t degres_en_air(double degres) {
    // NaN fails both range tests below and would reach the integer cast, whose result is then
    // undefined.
    if (std::isnan(degres)) return 0;
    const double unites = std::round(degres * 10'000'000.0);  // halves away from zero
    // The clamp has to precede the cast for the same reason. 48.8566 gives 488,566,000, while 300
    // degrees would give 3,000,000,000 and stops at 2,147,483,647.
    if (unites >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (unites <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(unites);
}

// Small values of either sign become small unsigned ones, which keeps their varints short: 0, -1,
// 1, -2 give 0, 1, 2, 3.
std::uint64_t zigzag(std::int64_t valeur) {
    // The arithmetic shift spreads the sign over every bit.
    return (static_cast<std::uint64_t>(valeur) << 1) ^ static_cast<std::uint64_t>(valeur >> 63);
}

std::int64_t dezigzag(std::uint64_t valeur) {
    // `~(valeur & 1) + 1` negates the low bit into all zeros or all ones. For 3, the shift gives
    // 1, and flipping every bit of it gives -2.
    return static_cast<std::int64_t>((valeur >> 1) ^ (~(valeur & 1) + 1));
}

void ecrire_varint(Octets& sortie, std::uint64_t valeur) {
    while (valeur >= 0x80) {
        // The cast keeps the low eight bits, whose top one says that more follow. 300 is written
        // AC 02; 0 skips the loop and still takes one byte.
        sortie.push_back(static_cast<std::uint8_t>(valeur | 0x80));
        valeur >>= 7;
    }
    sortie.push_back(static_cast<std::uint8_t>(valeur));
}

void ecrire_zigzag(Octets& sortie, std::int64_t valeur) { ecrire_varint(sortie, zigzag(valeur)); }

void ecrire_u32(Octets& sortie, std::uint32_t valeur) {
    for (int i = 0; i < 4; ++i) sortie.push_back(static_cast<std::uint8_t>(valeur >> (8 * i)));
}

void ecrire_chaine(Octets& sortie, std::string_view texte) {
    // The count is in bytes, not characters: "é" is written 02 C3 A9.
    ecrire_varint(sortie, texte.size());
    sortie.insert(sortie.end(), texte.begin(), texte.end());
}

// This sum must follow the PlumeOctets overload of ecrire_position_air field by field, as that
// writer has no bounds check and would run past the buffer on a short count. The final 1 is the
// battery byte; the total goes from 5 to 21 bytes.
std::size_t taille_position_air(const PositionAir& position) {
    return taille_varint(zigzag(position.latitude)) + taille_varint(zigzag(position.longitude)) +
           taille_varint(zigzag(position.altitude)) + taille_varint(position.temps) + 1;
}

void ecrire_position_air(Octets& sortie, const PositionAir& position) {
    const std::size_t debut = sortie.size();
    // The resize may move the buffer, so the pointer is taken only afterwards.
    sortie.resize(debut + taille_position_air(position));
    PlumeOctets plume(sortie.data() + debut);
    ecrire_position_air(plume, position);
}

// This order is the wire format, and lire_position_air reads the fields back in the same one.
void ecrire_position_air(PlumeOctets& plume, const PositionAir& position) {
    plume.varint(zigzag(position.latitude));
    plume.varint(zigzag(position.longitude));
    plume.varint(zigzag(position.altitude));
    plume.varint(position.temps);
    plume.octet(position.batterie);
}

std::uint64_t lire_varint(LecteurOctets& lecteur) {
    // A varint that never began is a missing field; one cut short is not.
    if (lecteur.fini()) tronque();
    std::uint64_t valeur = 0;
    // Nine bytes bring 63 bits, and the tenth adds bit 63. AC 02 gives 0x2C plus 2 shifted by 7,
    // 44 + 256 = 300. Longer forms than needed are accepted, so 80 00 reads as 0.
    for (int i = 0; i < 10; ++i) {
        if (lecteur.fini()) throw Erreur("varint tronqué");
        const std::uint8_t octet = lecteur.prendre(1)[0];
        if (i == 9) {
            valeur |= static_cast<std::uint64_t>(octet & 1) << 63;
            if ((octet & 0x80) == 0) return valeur;
            throw Erreur(lecteur.fini() ? "varint tronqué" : "varint trop long");
        }
        valeur |= static_cast<std::uint64_t>(octet & 0x7F) << (7 * i);
        if ((octet & 0x80) == 0) return valeur;
    }
    return valeur;  // not reached: the tenth byte returns or throws
}

std::uint8_t lire_octet(LecteurOctets& lecteur) { return lecteur.prendre(1)[0]; }

std::int64_t lire_zigzag(LecteurOctets& lecteur) { return dezigzag(lire_varint(lecteur)); }

std::uint32_t lire_u32(LecteurOctets& lecteur) {
    const auto o = lecteur.prendre(4);
    // Each byte is widened before its shift; otherwise it would be promoted to a signed int, and a
    // top byte of 0x80 or more would reach the sign bit.
    return static_cast<std::uint32_t>(o[0]) | static_cast<std::uint32_t>(o[1]) << 8 |
           static_cast<std::uint32_t>(o[2]) << 16 | static_cast<std::uint32_t>(o[3]) << 24;
}

std::string lire_chaine(LecteurOctets& lecteur) {
    const std::uint64_t longueur = lire_varint(lecteur);
    // The check is made on the full 64-bit length, before the cast that could cut it where size_t
    // is narrower. A length of 0 gives an empty text.
    if (longueur > lecteur.reste()) tronque();
    const auto o = lecteur.prendre(static_cast<std::size_t>(longueur));
    // The bytes are already consumed here, so the reader has moved past the text even when this
    // throws.
    verifier_utf8(o);
    return {o.begin(), o.end()};
}

std::string lire_reste_texte(LecteurOctets& lecteur) {
    const auto o = lecteur.prendre(lecteur.reste());
    verifier_utf8(o);
    return {o.begin(), o.end()};
}

PositionAir lire_position_air(LecteurOctets& lecteur) {
    // One statement per field fixes the order of the reads.
    PositionAir p;
    // 32-bit fields keep the low 32 bits of what was read.
    p.latitude = static_cast<std::int32_t>(static_cast<std::uint32_t>(lire_zigzag(lecteur)));
    p.longitude = static_cast<std::int32_t>(static_cast<std::uint32_t>(lire_zigzag(lecteur)));
    p.altitude = static_cast<std::int32_t>(static_cast<std::uint32_t>(lire_zigzag(lecteur)));
    p.temps = static_cast<std::uint32_t>(lire_varint(lecteur));
    p.batterie = lire_octet(lecteur);
    return p;
}

void verifier_utf8(std::span<const std::uint8_t> octets) {
    std::size_t i = 0;
    while (i < octets.size()) {
        const std::size_t n = longueur_sequence(octets[i]);
        if (n == 0) throw Erreur("texte UTF-8 invalide à l'octet " + std::to_string(i));
        // The offset reported is that of the lead byte, whichever byte of the sequence is at
        // fault: 41 C3 28 fails on 28 but names byte 1. A one-byte sequence skips this loop.
        for (std::size_t k = 1; k < n; ++k) {
            if (i + k >= octets.size()) throw Erreur("texte UTF-8 tronqué à l'octet " + std::to_string(i));
            const auto [bas, haut] = k == 1 ? bornes_second(octets[i]) : std::pair<std::uint8_t, std::uint8_t>{0x80, 0xBF};
            if (octets[i + k] < bas || octets[i + k] > haut)
                throw Erreur("texte UTF-8 invalide à l'octet " + std::to_string(i));
        }
        i += n;
    }
}

std::uint64_t fnv1a_64(std::span<const std::uint8_t> octets, std::uint64_t etat) {
    // Since the state is passed in and returned, hashing two pieces in turn equals hashing them
    // joined; an empty span gives `etat` back.
    for (const std::uint8_t o : octets) {
        etat ^= o;
        etat *= 0x100000001b3ULL;
    }
    return etat;
}

std::uint64_t siphash13_cle_nulle(std::span<const std::uint8_t> octets) {
    // One MAC context fetched per thread: the station loop calls this on every reception.
    struct Mac {
        EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
        ~Mac() { EVP_MAC_free(mac); }
    };
    thread_local const Mac algorithme;
    // The fetch runs once per thread, so when it fails, every later call on that thread throws
    // here.
    if (!algorithme.mac) throw Erreur("SipHash indisponible dans OpenSSL");
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(algorithme.mac);
    if (!ctx) throw Erreur("SipHash indisponible dans OpenSSL");
    unsigned char cle[16] = {};
    // These values replace OpenSSL's defaults of 16 bytes and 2 and 4 rounds. The parameters hold
    // pointers to them, so they must outlive EVP_MAC_init.
    unsigned int taille = 8, c = 1, d = 3;
    const OSSL_PARAM reglages[] = {OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_SIZE, &taille),
                                   OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c),
                                   OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d), OSSL_PARAM_construct_end()};
    unsigned char sortie[8] = {};
    std::size_t ecrit = 0;
    // The chain stops at the first step that fails, and the result is kept so that the context is
    // freed before anything is thrown.
    const bool ok = EVP_MAC_init(ctx, cle, sizeof cle, reglages) == 1 &&
                    EVP_MAC_update(ctx, octets.data(), octets.size()) == 1 &&
                    EVP_MAC_final(ctx, sortie, &ecrit, sizeof sortie) == 1 && ecrit == 8;
    EVP_MAC_CTX_free(ctx);
    if (!ok) throw Erreur("SipHash : calcul refusé par OpenSSL");
    std::uint64_t valeur = 0;
    // The digest is read as little-endian, starting from the last byte, which is the most
    // significant, so the number is the same on any machine.
    for (int i = 7; i >= 0; --i) valeur = (valeur << 8) | sortie[i];
    return valeur;
}

}  // namespace tarvik::radio
