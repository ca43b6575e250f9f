// Serving the embedded interface on the program's own scheme
// (interface://app/...): the Brotli table expanded on request, HTML pages
// with the content-security policy and the script hashes.
#pragma once

#include <string_view>

#include "app/plateforme/coquille.h"

namespace tarvik::app {

// Scheme and host of the interface's pages (see adresse_interface).
inline constexpr std::string_view schema_interface = "interface";

// The answer for one path of the interface ("/" is the window's content).
ReponseSchema servir_interface(const ContexteApplication& contexte, std::string_view chemin);

// Expands a Brotli stream; throws Erreur when it is damaged.
Octets decompresser_brotli(std::span<const std::byte> compresse);

}  // namespace tarvik::app
