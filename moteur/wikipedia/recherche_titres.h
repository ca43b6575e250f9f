// Title search in an archive: the titles that begin with what the user
// typed, whatever their case, accents, ligatures, apostrophes or
// underscores. The listing is sorted by title bytes, so the folded query is
// expanded back into the forms a title may take and the listing narrowed
// by binary searches, one query character at a time: never a scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/zim/zim.h"

namespace tarvik::wikipedia {

struct TitreTrouve {
    std::string chemin;  // as the article command takes it
    std::string titre;
    std::optional<std::string> redirige_vers;  // bare path of the redirect chain's end

    bool operator==(const TitreTrouve&) const = default;
};

nlohmann::ordered_json titre_trouve_json(const TitreTrouve& t);

// Position in the listing -> title, for the probes of one search.
struct CacheTitres {
    std::unordered_map<std::uint32_t, std::string> titres;
    std::uint64_t lectures = 0;  // entries read from the archive
};

// The title at a position of the listing (the entry's own, redirects not
// followed), read once per cache.
std::string titre_a_position(const zim::ArchiveZim& archive, std::uint32_t position, CacheTitres& cache);

// What one search did, for benchmarks and tests.
struct MesureTitres {
    std::uint64_t lectures = 0;  // directory entries read
};

inline constexpr std::size_t TITRES_MAX = 30;

// The characters of a UTF-8 text, each as its bytes; a byte that starts no
// character stands alone.
std::vector<std::string> caracteres_utf8(std::string_view texte);

// At most 30 results; an empty or blank query and an archive without a
// listing give none.
std::vector<TitreTrouve> chercher_titres_zim(const zim::ArchiveZim& archive, std::string_view texte,
                                             MesureTitres* mesure = nullptr);

}  // namespace tarvik::wikipedia
