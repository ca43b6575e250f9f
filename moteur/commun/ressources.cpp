// Lookup in an embedded set, which the generator keeps sorted by name.
#include "moteur/commun/ressources.h"

#include <algorithm>

namespace tarvik {

const Ressource* trouver_ressource(std::span<const Ressource> ensemble, std::string_view nom) {
    auto it = std::lower_bound(ensemble.begin(), ensemble.end(), nom,
                               [](const Ressource& r, std::string_view n) { return r.nom < n; });
    if (it == ensemble.end() || it->nom != nom) return nullptr;
    return &*it;
}

}  // namespace tarvik
