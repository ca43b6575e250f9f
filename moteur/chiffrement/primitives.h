// The cryptographic primitives under every at-rest key: HKDF-SHA256,
// AES-256-GCM, the system's secure random source and hexadecimal text.
//
// All of them run on OpenSSL 3's EVP interface. Keys travel in Cle32, which
// wipes itself; intermediate key material is wiped before returning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "moteur/commun/fichiers.h"
#include "moteur/commun/secret.h"

namespace tarvik::chiffrement {

inline constexpr std::size_t taille_nonce = 12;
inline constexpr std::size_t taille_etiquette = 16;

// HKDF-SHA256 (RFC 5869): extract with `sel`, expand with `info`, filling
// `sortie` (at most 255 * 32 bytes). Throws only when OpenSSL fails.
void hkdf_sha256(std::span<const std::uint8_t> cle, std::span<const std::uint8_t> sel,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> sortie);

// The 32-byte key for one use of `cle`: HKDF-SHA256 with the fixed salt and
// `libelle` as info (constantes.h holds the labels).
Cle32 deriver_cle(const Cle32& cle, std::span<const std::uint8_t> libelle);
inline Cle32 deriver_cle(const Cle32& cle, std::string_view libelle) { return deriver_cle(cle, octets_de(libelle)); }

// Sets the key's 32 bytes to zero now (dropping a Cle32 does the same).
void effacer_cle(Cle32& cle);

// Fills `sortie` from the system's secure source; throws
// "Générateur aléatoire du système indisponible." when it fails.
void octets_aleatoires(std::span<std::uint8_t> sortie);

// AES-256-GCM over `donnees`, in place. Sealing writes the tag; throws
// "chiffrement impossible" when the cipher refuses.
void sceller_aes_gcm(const Cle32& cle, std::span<const std::uint8_t, taille_nonce> nonce,
                     std::span<const std::uint8_t> aad, std::span<std::uint8_t> donnees,
                     std::span<std::uint8_t, taille_etiquette> etiquette);
// Opening checks the tag in constant time; on a mismatch the bytes are
// zeroed and the answer is false.
bool ouvrir_aes_gcm(const Cle32& cle, std::span<const std::uint8_t, taille_nonce> nonce,
                    std::span<const std::uint8_t> aad, std::span<std::uint8_t> donnees,
                    std::span<const std::uint8_t, taille_etiquette> etiquette);

// AES-256-GCM sealing of a content handed over piece after piece, for
// contents too large to hold twice. Pieces are encrypted in place; the tag
// comes once the last piece is in. Throws "chiffrement impossible".
class ScellementGcm {
public:
    ScellementGcm(const Cle32& cle, std::span<const std::uint8_t, taille_nonce> nonce, std::span<const std::uint8_t> aad);
    ~ScellementGcm();
    ScellementGcm(const ScellementGcm&) = delete;
    ScellementGcm& operator=(const ScellementGcm&) = delete;
    void chiffrer(std::span<std::uint8_t> morceau);
    void terminer(std::span<std::uint8_t, taille_etiquette> etiquette);

private:
    void* ctx_;
};

// The bytes found at `decalage` of a GCM ciphertext sealed under (cle,
// nonce), turned back into plain bytes in place. GCM is counter mode under
// its tag: any range reads on its own, but nothing is checked; the caller
// checks the whole content some other way (its digest).
void dechiffrer_plage_gcm(const Cle32& cle, std::span<const std::uint8_t, taille_nonce> nonce, std::uint64_t decalage,
                          std::span<std::uint8_t> morceau);

// Two upper-case digits per byte, high nibble first.
std::string hex_majuscules(std::span<const std::uint8_t> octets);
// The bytes of an even-length hexadecimal text (either case), or nothing.
std::optional<Octets> octets_depuis_hex(std::string_view texte);

}  // namespace tarvik::chiffrement
