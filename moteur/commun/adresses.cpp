#include "moteur/commun/adresses.h"

#include <arpa/inet.h>

#include <string>

namespace tarvik {

bool hote_bouclage(std::string_view hote) {
    if (hote == "localhost" || hote == "[::1]") return true;
    // A dotted IPv4 literal only: "127.example.org" is a name any resolver may answer.
    in_addr adresse{};
    if (::inet_pton(AF_INET, std::string(hote).c_str(), &adresse) != 1) return false;
    return (ntohl(adresse.s_addr) >> 24) == 127;
}

}  // namespace tarvik
