// Uploads travel as raw bytes, never inside JSON: either the whole body is
// the file and a header names the record it belongs to, or the body is
// framed (a 32-bit little-endian length N, N bytes of header text, then the
// payload).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/commandes/appel.h"

namespace tarvik::app {

// The raw body; a JSON body is refused with the command's own sentence.
const Octets& corps_binaire(const Appel& appel, std::string_view refus_json);

// The record id of header `entete` as a decimal integer (an optional sign,
// then digits); missing or malformed, refused with `refus`.
std::int64_t identifiant_entete(const Appel& appel, std::string_view entete, std::string_view refus);

struct EnvoiEncadre {
    std::string entete;                     // UTF-8 text of the header
    std::span<const std::uint8_t> charge;   // what follows it, in the call's body
};

// Splits a framed body; shorter than 4 or than 4 + N bytes is refused with `incomplet`.
EnvoiEncadre lire_envoi_encadre(const Octets& corps, std::string_view incomplet);

}  // namespace tarvik::app
