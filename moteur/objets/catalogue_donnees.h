// The sheets table behind the catalogue lookups; read through catalogue.h.
#pragma once

#include <span>

#include "moteur/objets/catalogue.h"

namespace tarvik::objets::donnees {

// One sheet per kind, in catalogue order.
std::span<const FicheGenre> fiches();

}  // namespace tarvik::objets::donnees
