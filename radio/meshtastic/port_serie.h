// The serial port a radio module is plugged into: raw bytes at 115200 baud,
// 8 data bits, no parity, one stop bit, no flow control, each read waiting
// at most 20 ms. A module pulled out reads 0 bytes just like a quiet one,
// so the port tells the difference from the system's hang-up report and
// says the link is lost instead of letting its reader spin on a dead port.
//
// The POSIX implementation lives here rather than in app/plateforme: the
// station's launcher, in radio/poste, opens the port itself, and termios
// is plain POSIX on every system this program runs on. The tests' double
// is port_serie_essai.h.
#pragma once

#include "radio/meshtastic/trames.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarvik::radio::meshtastic {

inline constexpr int delai_lecture_port_ms = 20;
inline constexpr std::size_t lecture_port_max = 1024;
// How long a write waits for a port that takes no byte before the link
// counts as lost: a module that stopped reading must not hold the station.
inline constexpr int delai_ecriture_port_ms = 1000;

// "Liaison série perdue avec le module."
extern const char* const liaison_serie_perdue;

class PortSerie : public FluxModule {
public:
    // Up to `tampon.size()` bytes received, 0 when nothing came within
    // 20 ms. Throws Erreur: liaison_serie_perdue once the device is gone,
    // or the system's error.
    virtual std::size_t lire(std::span<std::uint8_t> tampon) = 0;
    // ecrire (every byte or an error) and vider (waits until the bytes are
    // sent) throw liaison_serie_perdue too when the device is gone.
};

// Opens the device at `chemin` (a link to it is followed) for this program
// alone, and sets the line up. Throws Erreur with the system's error, under
// "ouverture de {chemin}" or "réglage de {chemin}".
std::unique_ptr<PortSerie> ouvrir_port_serie(const std::string& chemin);

// The start of a conversation with a module on a serial port: the 32
// wake-up bytes, then the framed request for its configuration under `id`.
// A write error is thrown as it is, and nothing after it is written.
void reveiller_module(FluxModule& flux, std::uint32_t id);

}  // namespace tarvik::radio::meshtastic
