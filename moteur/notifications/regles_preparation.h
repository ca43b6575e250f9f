// Pieces of the preparation rules that stand on their own.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "moteur/objets/recommandation.h"

namespace tarvik::notifications {

// The findings of each place's review, by place id.
using RevuesParLieu = std::vector<std::pair<std::int64_t, std::vector<objets::Recommandation>>>;

// The priority findings still to address: distinct (place, key) pairs of
// level prioritaire, leaving out the keys other items already raise
// ("objets-perimes", "ramonage", "perimes").
std::int64_t compter_prioritaires(const RevuesParLieu& revues);

}  // namespace tarvik::notifications
