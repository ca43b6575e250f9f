// Readers of what the update server sends: the feed's document, the
// announced size of a build, and the sentence of a refused download.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::app {

// The feed's document {"version","url","signature"}; further keys are ignored.
struct DocumentFlux {
    std::string version;
    std::string url;
    std::string signature;  // Base64 of a minisign signature file (or its text); may be empty
};

// Throws Erreur when the bytes are not such an object.
DocumentFlux lire_document_flux(std::span<const std::uint8_t> corps);

// The value of a Content-Length header as the download trusts it: printable
// ASCII or tabs, an optional "+", then a decimal number that fits 64 bits.
// Surrounding blanks and the line's end are dropped. Nothing otherwise.
std::optional<std::uint64_t> lire_taille_annoncee(std::string_view valeur);

// "`Download request failed with status: 404 Not Found`", the status's
// standard reason phrase whatever the server wrote.
std::string description_statut_refuse(long statut);

}  // namespace tarvik::app
