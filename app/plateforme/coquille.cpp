// Pieces of the shell's interface that do not depend on the platform.
#include "app/plateforme/coquille.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace tarvik::app {

FichierOuvert& FichierOuvert::operator=(FichierOuvert&& autre) noexcept {
    if (this != &autre) {
        if (fd >= 0) ::close(fd);
        fd = std::exchange(autre.fd, -1);
        taille = autre.taille;
    }
    return *this;
}

FichierOuvert::~FichierOuvert() {
    if (fd >= 0) ::close(fd);
}

const std::string* RequeteSchema::entete(std::string_view nom) const {
    for (const auto& [n, v] : entetes)
        if (n.size() == nom.size() && std::equal(n.begin(), n.end(), nom.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return &v;
    return nullptr;
}

}  // namespace tarvik::app
