// The outgoing queue as a plain list walked whole at each pick: what the
// station did before its indexes, kept as the order they must give and as
// the cost they are measured against.
#pragma once

#include "radio/file_envoi.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tarvik::radio {

struct FileLineaire {
    std::vector<EntreeEnvoi> entrees;

    std::optional<std::size_t> prochain(std::uint64_t maintenant) {
        std::erase_if(entrees, [&](const EntreeEnvoi& e) {
            const std::uint64_t age = maintenant > e.le_ms ? maintenant - e.le_ms : 0;
            return !std::holds_alternative<Sos>(e.message) && age >= expiration_envoi_ms;
        });
        if (entrees.empty()) return std::nullopt;
        std::size_t meilleur = 0;
        for (std::size_t i = 1; i < entrees.size(); ++i) {
            const int rang = rang_envoi(entrees[i].message), rang_meilleur = rang_envoi(entrees[meilleur].message);
            if (rang > rang_meilleur || (rang == rang_meilleur && entrees[i].le_ms < entrees[meilleur].le_ms))
                meilleur = i;
        }
        return meilleur;
    }
    void remplacer(std::uint32_t destination, const MessageAir& message, std::uint64_t maintenant) {
        if (std::holds_alternative<Position>(message))
            std::erase_if(entrees, [&](const EntreeEnvoi& e) {
                return e.destination == destination && std::holds_alternative<Position>(e.message);
            });
        entrees.push_back({message, maintenant, destination});
    }
};

}  // namespace tarvik::radio
