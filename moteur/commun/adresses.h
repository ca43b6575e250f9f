// Network addresses the program builds requests to: plain http is accepted
// only towards this machine.
#pragma once

#include <string_view>

namespace tarvik {

// "localhost", "[::1]" or an IPv4 literal 127.x.y.z (not a name that begins so).
bool hote_bouclage(std::string_view hote);

}  // namespace tarvik
