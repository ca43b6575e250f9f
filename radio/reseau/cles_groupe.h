// The Wi-Fi group's identity, drawn from the group key (the private
// channel's key): the group identifier that opens the group's hellos, and
// each sender's frame key.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "moteur/commun/secret.h"

namespace tarvik::radio::reseau {

using IdentifiantGroupe = std::array<std::uint8_t, 8>;
using IdentifiantEmetteur = std::array<std::uint8_t, 16>;

// HKDF-SHA256: the Wi-Fi label as salt, the group key as input, the group
// word as info; 8 bytes.
IdentifiantGroupe identifiant_groupe_wifi(std::span<const std::uint8_t> cle_groupe);

// The AES-256-GCM key of one sender's frames: HKDF-SHA256 with the sender's
// random identifier as salt and the Wi-Fi label and the frame word as info.
Cle32 deriver_cle_wifi(std::span<const std::uint8_t> cle_groupe, const IdentifiantEmetteur& emetteur);

}  // namespace tarvik::radio::reseau
