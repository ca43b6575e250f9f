// A JSON reader stricter than the usual one: a key named twice in one
// object, anything but white space after the value, or malformed text is an
// Erreur that says what and where, instead of a silently kept last value.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvik {

nlohmann::json lire_json_strict(std::string_view texte);
nlohmann::ordered_json lire_json_strict_ordonne(std::string_view texte);

}  // namespace tarvik
