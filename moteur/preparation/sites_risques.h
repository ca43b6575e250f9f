// Hazardous installations of the map's risk layers (nuclear sites with their
// planning radius, Seveso or COMAH sites), merged from the pack files under
// `carte/` and kept process-wide for 300 seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::preparation {

struct SiteRisque {
    std::string nom;
    std::string genre;  // "nucleaire", "seveso" or as a database stores it
    double lon = 0;
    double lat = 0;
    std::optional<double> rayon_km;
    bool iode = false;
};

// The JSON layers list a few thousand sites at most, a few MiB; 64 MiB
// leaves room for far larger layers while a damaged or hostile file can no
// longer take the memory of every review that loads it.
inline constexpr std::uint64_t taille_max_couche_risques = 64ull << 20;

// The layer as the review reads it: the sites, and the layer files left
// unread because they are larger than `taille_max_couche_risques`, by
// their path under the data folder ("carte/sources/risques/seveso.json").
struct CoucheRisques {
    std::optional<std::vector<SiteRisque>> sites;  // none: no source could be read
    std::vector<std::string> refuses;
    CoucheRisques(std::optional<std::vector<SiteRisque>> sites = std::nullopt, std::vector<std::string> refuses = {})
        : sites(std::move(sites)), refuses(std::move(refuses)) {}
};

// Nuclear sites, Seveso sites, UK sites, then the place databases' sites;
// database sites repeating a listed one (same name, both coordinates less
// than 0.0001 degree apart) are dropped. None when no source could be read.
// A layer file refused for its size counts as unreadable and is named in
// `refuses`. Never fails; the answer is the caller's own copy.
CoucheRisques charger_couche_risques(const std::filesystem::path& donnees);
// The sites alone.
std::optional<std::vector<SiteRisque>> charger_sites_risques(const std::filesystem::path& donnees);

// For tests: the monotonic clock of the cache, and its emptying.
using HorlogeMonotone = std::function<std::chrono::steady_clock::time_point()>;
void regler_horloge_sites_risques(HorlogeMonotone horloge);
void vider_cache_sites_risques();

}  // namespace tarvik::preparation
