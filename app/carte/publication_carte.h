// What the map elements' commands ask of the radio map for an element that
// is shared: publish it again, or withdraw its copy. The radio station
// registers its implementation as a shared state; while none is there, a
// shared element's save or delete answers that the radio is not available.
#pragma once

#include <cstdint>

#include "moteur/foyer/elements_carte.h"

namespace tarvik::app {

class PublicationCarte {
public:
    virtual ~PublicationCarte() = default;
    // Publishes the saved element on the radio map in place of its former
    // copy (its `objet_radio`) and answers the new copy's identifier.
    // Called under the household-database lock, which comes first.
    virtual std::uint64_t objet_radio_depuis_element(const foyer::ElementCarte& element) = 0;
    // Withdraws the copy; "Point ou zone introuvable." when the station no
    // longer holds it.
    virtual void retirer_objet_carte(std::uint64_t identifiant) = 0;
};

}  // namespace tarvik::app
