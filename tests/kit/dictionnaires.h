// The interface's dictionaries as the build embeds them, for the tests that
// check that a text the core gives in French only has its English twin.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <span>
#include <string_view>

#include "moteur/commun/ressources.h"

namespace tarvik::ressources {
std::span<const Ressource> dictionnaires_interface();
}

namespace tarvik::test {

// "fr.json", "en.json", …: the dictionary parsed, or an empty object and a failure.
inline nlohmann::json dictionnaire_interface(std::string_view nom) {
    const Ressource* r = trouver_ressource(ressources::dictionnaires_interface(), nom);
    if (!r) ADD_FAILURE() << nom;
    return r ? nlohmann::json::parse(r->texte()) : nlohmann::json::object();
}

}  // namespace tarvik::test
