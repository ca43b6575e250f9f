// The `pelmun` scheme: the offline map's files under <donnees>/carte, whole
// or by one byte range, readable by the page's scripts (CORS headers).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "app/plateforme/coquille.h"

namespace tarvik::app {

// The longest range answer: a renderer asking for more gets a shorter 206
// (valid HTTP; it asks again for the rest), so no request loads a large
// tile archive into memory.
inline constexpr std::uint64_t plage_pelmun_maximale = 8u << 20;

// The answer for a request path (still percent-encoded, without the query)
// and its first Range header (nullptr when none). A whole file is handed
// over open, to be streamed; a file reached through a link that leads out
// of `carte` is refused (403).
ReponseSchema servir_schema_pelmun(const std::filesystem::path& carte, std::string_view chemin,
                                   const std::string* plage);

}  // namespace tarvik::app
