// SPAKE2 over the Ed25519 group, as python3-spake2 0.8 plays it with its
// Ed25519 parameters: the same blinding points M and N, the same password
// scalar (HKDF-SHA256 of the password, 48 bytes big-endian modulo the group
// order), messages of a side byte "A" or "B" followed by the 32-byte element,
// and the same key: SHA-256 over the hashes of the password and of both
// identities, then A's element, B's element and the shared element. Group
// arithmetic is libsodium's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "moteur/commun/secret.h"

namespace tarvik::radio::reseau {

inline constexpr std::size_t taille_message_spake2 = 33;
using MessageSpake2 = std::array<std::uint8_t, taille_message_spake2>;
using PointEd25519 = std::array<std::uint8_t, 32>;

// The blinding points of side A (M) and side B (N): python3-spake2 hashes
// the seeds "M" and "N" onto the curve; nobody knows their logarithms.
extern const PointEd25519 point_m_spake2;
extern const PointEd25519 point_n_spake2;

enum class CoteSpake2 : std::uint8_t { a = 'A', b = 'B' };

// One side between its message and the peer's: it holds its secret scalar
// and the password until it finishes or dies.
struct EtatSpake2 {
    CoteSpake2 cote = CoteSpake2::a;
    OctetsSecrets mot_de_passe;
    std::string identite_a;
    std::string identite_b;
    Cle32 scalaire;
    MessageSpake2 message{};
};

// 64 bytes read as a little-endian number, modulo the group order.
Cle32 reduire_scalaire(std::span<const std::uint8_t, 64> octets);

// The side's state and message for a secret scalar already below the group
// order. Throws "SPAKE2 impossible" for the scalar 0.
EtatSpake2 demarrer_spake2(CoteSpake2 cote, std::span<const std::uint8_t> mot_de_passe, std::string_view identite_a,
                           std::string_view identite_b, const Cle32& scalaire);

// The 32-byte shared key, or nothing when the peer's message is not 33
// bytes from the other side, not an element of the prime-order group, our
// own element sent back, or leads to the neutral element.
std::optional<Cle32> finir_spake2(const EtatSpake2& etat, std::span<const std::uint8_t> message_recu);

}  // namespace tarvik::radio::reseau
