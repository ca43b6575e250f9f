#include "moteur/commun/nombres.h"

#include <algorithm>
#include <charconv>

namespace tarvik {

std::string chiffres_fixes(double valeur, int decimales) {
    decimales = std::max(decimales, 0);
    char court[64];
    auto r = std::to_chars(court, court + sizeof court, valeur, std::chars_format::fixed, decimales);
    if (r.ec == std::errc()) return std::string(court, r.ptr);
    // Up to 309 digits before the point.
    std::string long_(320 + static_cast<std::size_t>(decimales), '\0');
    r = std::to_chars(long_.data(), long_.data() + long_.size(), valeur, std::chars_format::fixed, decimales);
    long_.resize(static_cast<std::size_t>(r.ptr - long_.data()));
    return long_;
}

}  // namespace tarvik
