// Usefulness levels from the official household emergency kit lists of the
// three territories (sources/objets/kits-urgence.json, whose header names the
// lists and the rule): every kind a list names, at the levels that the
// list's own words give, the highest where several lists name it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "moteur/objets/catalogue.h"

namespace tarvik::objets {

using NiveauxDesKits = std::map<std::string, Utilite, std::less<>>;

// Reads the lists' file; a kind outside the catalogue or a level above 3 is
// refused with its sentence.
NiveauxDesKits lire_listes_de_kit(std::string_view texte);

// The levels of the embedded lists for the kind; none when no list names it.
std::optional<Utilite> niveaux_des_kits(std::string_view genre);

}  // namespace tarvik::objets
