// How long the station's own module will last on its battery at the present
// rate of discharge: a short history of its battery reports and a straight
// line fitted through it. The history belongs to the station loop's thread.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace tarvik::radio::poste {

// The last 3 hours of readings before the newest one.
inline constexpr std::uint64_t duree_historique_batterie_ms = 10'800'000;
// Under half an hour of readings the trend says nothing yet.
inline constexpr std::uint64_t duree_min_estimation_ms = 1'800'000;
// Beyond 14 days an estimate is noise.
inline constexpr double autonomie_max_min = 20'160;

struct ReleveBatterie {
    std::uint64_t le_ms = 0;
    std::uint8_t niveau = 0;  // percent

    bool operator==(const ReleveBatterie&) const = default;
};

struct HistoriqueBatterie {
    std::optional<std::uint32_t> noeud;
    std::deque<ReleveBatterie> releves;  // oldest first
};

// One battery report as the loop hands it over.
struct LectureBatterie {
    std::optional<std::uint8_t> niveau;
    bool secteur = false;  // on external power
};

// Appends a reading that carries on the discharge; anything else (a rise of
// 3 points or more, external power, another node, a clock gone back)
// starts the history again from this reading when it has a level.
void noter_batterie_module(HistoriqueBatterie& historique, std::uint32_t noeud, const LectureBatterie& lecture,
                           std::uint64_t maintenant_ms);

// Whole minutes left on the least-squares line, or none: less than 30
// minutes of readings, a fall under 3 points, a flat or rising line, or
// more than 14 days.
std::optional<std::uint32_t> estimer_autonomie_module(const HistoriqueBatterie& historique);

}  // namespace tarvik::radio::poste
