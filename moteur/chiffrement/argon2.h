// Argon2id (version 0x13, one lane, 32 bytes out) for keys drawn from a
// code or a pass phrase, and the standard Base64 that carries salts and
// envelopes in our files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "moteur/commun/secret.h"

namespace tarvik::chiffrement {

// The most a file may ask for: a crafted vault, backup or lock record must
// not make the machine run out of memory or hang. We write 64 MiB x 3 passes
// (backups) and 19 MiB x 2 (codes); four times that memory and 8 passes leave
// room for stronger costs later while a hostile file costs a few seconds,
// not the half-minute of 1 GiB x 16.
inline constexpr std::uint32_t memoire_max_kib = 256u << 10;  // 256 MiB
inline constexpr std::uint32_t passes_max = 8;

// The raw Argon2id hash of `secret` (already trimmed by the caller).
// Refused parameters and library failures: "Argon2 : <reason>".
Cle32 argon2id_brut(std::string_view secret, std::span<const std::uint8_t> sel, std::uint32_t memoire_kib,
                    std::uint32_t passes);

// Standard alphabet, with padding.
std::string base64(std::span<const std::uint8_t> octets);
// Exact decoding: any character outside the alphabet, missing or extra
// padding, or trailing text is refused with "base64 invalide". An empty
// text gives no bytes; the caller judges the length.
OctetsSecrets depuis_base64(std::string_view texte);

}  // namespace tarvik::chiffrement
