// The passages a base station cited in an answer heard over the radio, read
// from this device's own copy of the library: only when both libraries have
// the same fingerprint, never from a personal document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr const char* bibliotheque_non_indexee =
    "La bibliothèque de ce poste n'est pas indexée : les passages cités ne peuvent pas être affichés.";

// {"conforme", "passages": [{"id", "reference", "document_id", "texte"}],
// "manquants"} for the ids in `passages`, against the library index of
// the data folder `donnees`. Throws when the index is missing or a database
// error stops the reading.
nlohmann::ordered_json passages_radio(const fs::path& donnees, const std::vector<std::uint32_t>& passages,
                                      std::uint32_t empreinte);

}  // namespace tarvik::app
