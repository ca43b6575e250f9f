// Looking for an installed elevation tile.
#include "moteur/carte/relief.h"

#include <system_error>

#include "moteur/commun/texte.h"

namespace tarvik::carte {

bool contient_relief_hgt(const fs::path& dossier) {
    std::error_code ec;
    fs::directory_iterator it(dossier, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_sous;
        fs::directory_iterator sous(it->path(), ec_sous);
        for (; !ec_sous && sous != fin; sous.increment(ec_sous)) {
            const std::string nom = utf8_avec_remplacement(sous->path().filename().string());
            if (nom.size() > 3 && nom.ends_with(".hgt")) return true;
        }
    }
    return false;
}

}  // namespace tarvik::carte
