// The progress hook of a download: the transfer's record follows the bytes
// received, its rate once the run has lasted long enough to mean something,
// and the interface hears of it at most every 400 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/partage/etat_partage.h"

namespace tarvik::app {

inline constexpr auto delai_avant_debit = std::chrono::milliseconds(200);
inline constexpr auto intervalle_notification_partage = std::chrono::milliseconds(400);

struct ProgressionTransfert {
    std::string id;
    std::uint64_t depart = 0;  // bytes done when the run started
    std::chrono::steady_clock::time_point debut;
    std::chrono::steady_clock::time_point derniere_notification;  // the run's start at first
    std::shared_ptr<EtatPartage> etat;
    std::shared_ptr<std::atomic<bool>> arret;
};

// A context for a run of `id` starting now from `depart` bytes.
ProgressionTransfert debuter_progression(std::shared_ptr<EtatPartage> etat, std::string id, std::uint64_t depart,
                                         std::shared_ptr<std::atomic<bool>> arret,
                                         std::chrono::steady_clock::time_point maintenant = std::chrono::steady_clock::now());

// After each piece, with the bytes received in this run; false once the
// stop flag is up. The notifier runs with no lock held.
bool noter_progression_transfert(ProgressionTransfert& progression, std::uint64_t recus,
                                 std::chrono::steady_clock::time_point maintenant = std::chrono::steady_clock::now());

}  // namespace tarvik::app
