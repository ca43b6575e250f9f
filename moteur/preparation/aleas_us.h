// The United States hazard layers of the map (`carte/aleas-us.sqlite`): a
// zone database like the flood-zone ones, whose zones carry the layer in
// `genre` ("feu-foret", "seisme") and the level in `nom`.
#pragma once

#include <filesystem>
#include <optional>

#include "moteur/preparation/inondation.h"

namespace tarvik::preparation {

// None when the file is missing or does not open as a zone database; the
// lookup answers none when a query fails.
std::optional<RechercheInondation> ouvrir_aleas_us(const std::filesystem::path& donnees);

}  // namespace tarvik::preparation
