// A JSON reader stricter than the usual one: a key named twice in one
// object, anything but white space after the value (a NUL byte included),
// nesting deeper than `profondeur_max_json` or malformed text is an Erreur
// that says what and where (the key, the byte offset) in one short line,
// never echoing more than a short cleaned-up piece of the input.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvik {

// Objects and arrays nest at most this deep. Copying and comparing a value
// recurse once per level, so the bound keeps any input far from the stack's end.
inline constexpr std::size_t profondeur_max_json = 128;

nlohmann::json lire_json_strict(std::string_view texte);
nlohmann::ordered_json lire_json_strict_ordonne(std::string_view texte);
// The same, except in the object that the root object holds under
// `cle_souple`: there a key given twice keeps its later value (a map whose
// later entries override the earlier ones).
nlohmann::json lire_json_strict_sauf(std::string_view texte, std::string_view cle_souple);

}  // namespace tarvik
