// A text as a QR code drawn in SVG, for links the user scans with another
// device: level M, the smallest version that holds the text, a quiet zone
// of 4 modules, square modules of the smallest whole pixel size giving an
// image at least 240 pixels wide, black on white.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// Throws Erreur when the text cannot be encoded (too long for any version).
std::string qr_svg(std::string_view texte);

}  // namespace tarvik
