// Wiping and constant-time comparison, on OpenSSL's primitives.
#include "moteur/commun/secret.h"

#include <openssl/crypto.h>

namespace tarvik {

void effacer_memoire(void* debut, std::size_t taille) {
    if (taille > 0) OPENSSL_cleanse(debut, taille);
}

bool egal_temps_constant(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

OctetsSecrets& OctetsSecrets::operator=(const OctetsSecrets& autre) {
    if (this != &autre) {
        effacer();
        octets_ = autre.octets_;
    }
    return *this;
}

OctetsSecrets& OctetsSecrets::operator=(OctetsSecrets&& autre) noexcept {
    if (this != &autre) {
        effacer();
        octets_ = std::move(autre.octets_);
    }
    return *this;
}

void OctetsSecrets::ajouter(std::span<const std::uint8_t> suite) {
    if (octets_.size() + suite.size() <= octets_.capacity()) {
        octets_.insert(octets_.end(), suite.begin(), suite.end());
        return;
    }
    std::vector<std::uint8_t> plus_grand;
    plus_grand.reserve((octets_.size() + suite.size()) * 2);
    plus_grand.insert(plus_grand.end(), octets_.begin(), octets_.end());
    plus_grand.insert(plus_grand.end(), suite.begin(), suite.end());
    effacer();
    octets_ = std::move(plus_grand);
}

void OctetsSecrets::effacer() {
    effacer_memoire(octets_.data(), octets_.capacity());
    octets_.clear();
}

}  // namespace tarvik
