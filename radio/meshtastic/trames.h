// The framing of the module's client messages on a serial port: each
// message behind 0x94 0xC3 and a big-endian length, amid the plain log text
// the module prints on the same port.
#pragma once

#include "radio/primitives.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvik::radio::meshtastic {

inline constexpr std::uint8_t debut_trame_1 = 0x94;
inline constexpr std::uint8_t debut_trame_2 = 0xC3;
inline constexpr std::size_t longueur_trame_max = 512;
inline constexpr std::size_t octets_reveil = 32;  // 0xC3 each, before the first frame

// A byte stream towards the module. Both calls throw Erreur with the
// system's error.
class FluxModule {
public:
    virtual ~FluxModule() = default;
    // Writes every byte or throws.
    virtual void ecrire(std::span<const std::uint8_t> octets) = 0;
    virtual void vider() = 0;
};

// Writes one frame whole, then flushes. Throws "message de {n} octets,
// au-delà des 512 octets admis" before writing anything when the payload
// is too long.
void ecrire_trame_module(FluxModule& flux, std::span<const std::uint8_t> charge);

// Takes every complete frame out of `tampon` (the bytes read and not yet
// cut) and gives their payloads in arrival order. Bytes before a frame are
// dropped; a partial frame, or a lone trailing 0x94, stays for the next
// read. A length above 512 is a false start: its two start bytes are
// dropped and the search goes on.
std::vector<Octets> couper_trames(Octets& tampon);

}  // namespace tarvik::radio::meshtastic
