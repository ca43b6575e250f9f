// What the radio fuzz targets share: the value a decoded message or object
// should come back as once the encoder has written it.
#pragma once

#include "radio/messages.h"

namespace tarvik::fuzz {

// The encoder writes a point under the genre its content calls for, not
// the genre it was read under.
inline radio::ObjetPartage objet_reecrit(radio::ObjetPartage objet) {
    if (auto* p = std::get_if<radio::PointPartage>(&objet.corps)) p->genre = radio::genre_du_point(*p);
    return objet;
}

inline radio::MessageAir message_reecrit(radio::MessageAir message) {
    if (auto* o = std::get_if<radio::ObjetPartage>(&message)) *o = objet_reecrit(std::move(*o));
    return message;
}

}  // namespace tarvik::fuzz
