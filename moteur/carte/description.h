// Words on a position: the nearest numbered address, the nearest city,
// town, village or hamlet, and in the United Kingdom the nearest postcode
// and the council. A missing or broken database only empties its part.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/carte/adresses.h"
#include "moteur/carte/lieux.h"
#include "moteur/foyer/reglages.h"
#include "moteur/juridiction/codes_postaux_uk.h"

namespace tarvik::carte {

// Over the grid cells around the point in rings of half-width 1, 2, 4 and
// 8, each street's addresses read once; stops as soon as the best address
// lies within the ring. None when the 17 x 17 cells hold none. SQLite
// errors are thrown.
std::optional<Adresse> adresse_la_plus_proche(base::Connexion& connexion, double lat, double lon);

// The nearest of the cities, towns, villages and hamlets of one place file
// within 0.1 degree of latitude and 0.15 of longitude (the first in the
// file's order among equals); nothing when there is none or the file cannot
// be opened or read. Only the nearest so far is kept, whatever the rows.
std::optional<Lieu> lieu_le_plus_proche(const std::filesystem::path& base, double lat, double lon);

struct DescriptionPosition {
    std::optional<Adresse> adresse;
    std::optional<Lieu> lieu;
    std::optional<juridiction::CodePostalProche> code_postal_uk;
    std::optional<juridiction::ConseilUk> conseil_uk;
};

// Never fails: what cannot be found is left empty.
DescriptionPosition decrire_position(const std::filesystem::path& donnees, foyer::Territoire territoire, double lat,
                                     double lon);

nlohmann::ordered_json description_en_json(const DescriptionPosition& description);

}  // namespace tarvik::carte
