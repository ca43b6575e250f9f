#include "moteur/commun/adresses.h"

namespace tarvik {

bool hote_bouclage(std::string_view hote) {
    return hote == "localhost" || hote == "[::1]" || hote.starts_with("127.");
}

}  // namespace tarvik
