// Optional values bound as NULL, for the object tables' statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "moteur/base/sqlite.h"

namespace tarvik::objets {

template <class T>
void lier_ou_nul(base::Requete& r, int indice, const std::optional<T>& valeur) {
    if (!valeur) {
        r.lier_nul(indice);
    } else if constexpr (std::is_same_v<T, std::string>) {
        r.lier(indice, std::string_view(*valeur));
    } else {
        r.lier(indice, *valeur);
    }
}

}  // namespace tarvik::objets
