// The upload of a file to share: a little-endian 32-bit header length, the
// header (the file's name and, optionally, the one device it is meant
// for) as JSON, then the file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/commandes/appel.h"

namespace tarvik::app {

struct EnvoiFichier {
    std::string nom;
    std::uint32_t pour = 0xFFFFFFFF;       // every device unless the header names one
    std::span<const std::uint8_t> octets;  // inside the body read
};

// "envoi du fichier incomplet" for a body too short for its header; the
// header must be one JSON value (white space around it only): an object
// with `nom` (text) and `vers` (32-bit node number, null or absent), or
// the array of the two; else the JSON reader's error, or the key at fault.
EnvoiFichier lire_envoi_fichier(const Octets& corps);

}  // namespace tarvik::app
