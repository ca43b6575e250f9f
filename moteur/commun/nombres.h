// Numbers written as text the same way whatever the process's locale: the
// window takes LC_NUMERIC from LANG, and printf's "%f", strtod and
// std::to_string follow it, so under French they write "3,71" and read
// "3.71" as 3.
#pragma once

#include <string>

namespace tarvik {

// `valeur` with exactly `decimales` digits after a point, as printf's
// "%.*f" writes it in the C locale (ties to even on the exact binary
// value; "inf", "-inf", "nan" when not finite).
std::string chiffres_fixes(double valeur, int decimales);

}  // namespace tarvik
