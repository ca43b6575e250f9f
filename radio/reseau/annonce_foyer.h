// The household sync service's announcement: one UDP datagram that says,
// sealed under a key only the household holds, which device this is, its
// name, the fingerprint of its row log and the TCP port of its sessions.
//
//   "ZQF", version 1, the 8-byte group identifier, a 12-byte random nonce,
//   then the AES-256-GCM body and its tag (bytes 0 to 23 as associated data).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "moteur/commun/secret.h"
#include "radio/primitives.h"
#include "radio/reseau/cles_groupe.h"
#include "radio/reseau/session_foyer.h"

namespace tarvik::radio::reseau {

inline constexpr std::size_t taille_entete_annonce = 24;
inline constexpr std::size_t taille_min_annonce = 40;

using NonceAnnonce = std::array<std::uint8_t, 12>;

// HKDF-SHA256 from the same extraction as the group identifier, with the
// household label and the announcement word as info.
Cle32 cle_annonce_foyer(const Cle32& cle_foyer);

// Device number, name (length-prefixed), fingerprint and port, as LEB128.
Octets corps_annonce_foyer(const PresenceAppareil& presence);

// The datagram; throws "chiffrement impossible" when sealing fails.
Octets sceller_annonce_foyer(const Cle32& cle_annonce, const IdentifiantGroupe& groupe, const NonceAnnonce& nonce,
                             const PresenceAppareil& presence);

// The announcement a datagram carries, or nothing for one to drop: too
// short, another magic, version or household, a tag that does not match
// (the opened copy is wiped), or a body that does not decode.
std::optional<PresenceAppareil> ouvrir_annonce_foyer(const Cle32& cle_annonce, const IdentifiantGroupe& groupe,
                                                     std::span<const std::uint8_t> datagramme);

}  // namespace tarvik::radio::reseau
