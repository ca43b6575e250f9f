// Data files compiled into the program (reference data, the interface).
// Each embedded set is one generated function returning its files sorted by
// name; every file is followed by a zero byte that `octets` does not count.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tarvik {

struct Ressource {
    std::string_view nom;  // path under the set's base folder, with "/"
    std::span<const std::byte> octets;

    std::string_view texte() const {
        return {reinterpret_cast<const char*>(octets.data()), octets.size()};
    }
};

// The file of that exact name in a set, or nullptr.
const Ressource* trouver_ressource(std::span<const Ressource> ensemble, std::string_view nom);

}  // namespace tarvik
