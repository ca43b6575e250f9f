// The household's go-bags as the calculators read them: each member's full
// bag and, when it is in use, the light bag, with whether the bag is one
// of the household's kept bags. The caller holds the household lock.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/sac_membre.h"

namespace tarvik::calculs {

struct SacDuFoyer {
    foyer::SacMembre sac;
    bool compris = true;
};

// In member order: the full bag of every member with an id, then its light
// bag when that holds an item or has a volume. A bag is kept when the
// household's choice of kept bags (table `sacs_conserves`, brought by a
// synchronised file) names its member; without any choice, every bag is.
std::vector<SacDuFoyer> sacs_des_membres(base::Connexion& connexion,
                                         const foyer::ServicesGenresSac* genres = nullptr);

// Whether the household keeps that member's go-bag, by the same choice.
bool sac_conserve_du_membre(base::Connexion& connexion, std::int64_t membre_id);

// The go-bag view's record followed by "compris".
nlohmann::ordered_json sac_du_foyer_en_json(const SacDuFoyer& sac, Langue langue = Langue::francais);

}  // namespace tarvik::calculs
