// The byte-level pieces every radio codec shares: LEB128 varints, zigzag,
// little-endian fixed-width numbers, counted and rest-of-buffer UTF-8 text,
// and the position block of the position-bearing messages. The readers throw
// Erreur with one short French text ("message tronqué", "varint tronqué",
// "varint trop long", or the UTF-8 fault) and never read past the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::radio {

using Octets = std::vector<std::uint8_t>;

// A read position in a buffer the caller keeps alive.
class LecteurOctets {
public:
    explicit LecteurOctets(std::span<const std::uint8_t> octets) : octets_(octets) {}

    std::size_t position() const { return position_; }
    std::size_t reste() const { return octets_.size() - position_; }
    bool fini() const { return position_ >= octets_.size(); }
    std::span<const std::uint8_t> octets() const { return octets_; }

    // The next `n` bytes, consumed; "message tronqué" when fewer are left.
    std::span<const std::uint8_t> prendre(std::size_t n);

private:
    std::span<const std::uint8_t> octets_;
    std::size_t position_ = 0;
};

// The position block of the position, status and SOS messages.
struct PositionAir {
    std::int32_t latitude = 0;   // degrees × 10 000 000
    std::int32_t longitude = 0;  // degrees × 10 000 000
    std::int32_t altitude = 0;   // metres, 0 without an altitude
    std::uint32_t temps = 0;     // seconds since the epoch
    std::uint8_t batterie = 255;  // 0-100 %, 101 on external power, 255 unknown

    bool operator==(const PositionAir&) const = default;
};

// Degrees in units of 10⁻⁷ degree, rounded half away from zero; out of the
// 32-bit range it saturates, and NaN gives 0.
std::int32_t degres_en_air(double degres);

std::uint64_t zigzag(std::int64_t valeur);
std::int64_t dezigzag(std::uint64_t valeur);

// Bytes of the shortest unsigned LEB128 of `valeur` (1 to 10).
constexpr std::size_t taille_varint(std::uint64_t valeur) {
    std::size_t n = 1;
    for (; valeur >= 0x80; valeur >>= 7) ++n;
    return n;
}

// Writes into a buffer the caller sized beforehand, without capacity checks
// or growth: an encoder computes its message's length once, then writes it
// in one pass.
class PlumeOctets {
public:
    explicit PlumeOctets(std::uint8_t* debut) : p_(debut) {}
    void octet(std::uint8_t b) { *p_++ = b; }
    void varint(std::uint64_t valeur) {
        for (; valeur >= 0x80; valeur >>= 7) *p_++ = static_cast<std::uint8_t>(valeur | 0x80);
        *p_++ = static_cast<std::uint8_t>(valeur);
    }
    void u32(std::uint32_t valeur) {  // little-endian
        for (int i = 0; i < 4; ++i) *p_++ = static_cast<std::uint8_t>(valeur >> (8 * i));
    }
    void octets(std::span<const std::uint8_t> o) {
        if (!o.empty()) std::memcpy(p_, o.data(), o.size());
        p_ += o.size();
    }
    const std::uint8_t* position() const { return p_; }

private:
    std::uint8_t* p_;
};

// Shortest unsigned LEB128.
void ecrire_varint(Octets& sortie, std::uint64_t valeur);
void ecrire_zigzag(Octets& sortie, std::int64_t valeur);
void ecrire_u32(Octets& sortie, std::uint32_t valeur);  // 4 bytes little-endian
// The byte length as a varint, then the bytes.
void ecrire_chaine(Octets& sortie, std::string_view texte);
void ecrire_position_air(Octets& sortie, const PositionAir& position);
void ecrire_position_air(PlumeOctets& plume, const PositionAir& position);
std::size_t taille_position_air(const PositionAir& position);

// At most ten bytes; of the tenth only its lowest bit counts (bit 63). No
// byte left is "message tronqué", a varint running off the end "varint
// tronqué", and a tenth byte that still says "more" before further data
// "varint trop long".
std::uint64_t lire_varint(LecteurOctets& lecteur);
std::uint8_t lire_octet(LecteurOctets& lecteur);
std::int64_t lire_zigzag(LecteurOctets& lecteur);
std::uint32_t lire_u32(LecteurOctets& lecteur);
// A varint length then that many bytes of valid UTF-8.
std::string lire_chaine(LecteurOctets& lecteur);
// Every byte left, as valid UTF-8 (possibly empty).
std::string lire_reste_texte(LecteurOctets& lecteur);
PositionAir lire_position_air(LecteurOctets& lecteur);

// Throws Erreur naming the first faulty byte when `octets` is not UTF-8:
// "texte UTF-8 invalide à l'octet {i}" or, for a sequence cut by the end,
// "texte UTF-8 tronqué à l'octet {i}".
void verifier_utf8(std::span<const std::uint8_t> octets);

// FNV-1a 64 over `octets`, continuing from `etat`.
inline constexpr std::uint64_t base_fnv1a = 0xcbf29ce484222325ULL;
std::uint64_t fnv1a_64(std::span<const std::uint8_t> octets, std::uint64_t etat = base_fnv1a);

// SipHash-1-3 with both keys 0 (Python's bytes hash under PYTHONHASHSEED=0).
std::uint64_t siphash13_cle_nulle(std::span<const std::uint8_t> octets);

}  // namespace tarvik::radio
