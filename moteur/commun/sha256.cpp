#include "moteur/commun/sha256.h"

#include <openssl/evp.h>

#include "moteur/commun/erreur.h"

namespace tarvik {

namespace {

[[noreturn]] void echec() { throw Erreur("SHA-256 indisponible", "SHA-256 unavailable"); }

}  // namespace

void Sha256::Libere::operator()(evp_md_ctx_st* contexte) const { EVP_MD_CTX_free(contexte); }

Sha256::Sha256() : contexte_(EVP_MD_CTX_new()) {
    if (!contexte_ || EVP_DigestInit_ex(contexte_.get(), EVP_sha256(), nullptr) != 1) echec();
}

Sha256::~Sha256() = default;

void Sha256::ajouter(const void* octets, std::size_t taille) {
    if (EVP_DigestUpdate(contexte_.get(), octets, taille) != 1) echec();
}

std::array<std::uint8_t, 32> Sha256::terminer() {
    std::array<std::uint8_t, 32> condense{};
    unsigned int taille = 0;
    if (EVP_DigestFinal_ex(contexte_.get(), condense.data(), &taille) != 1 || taille != condense.size()) echec();
    return condense;
}

std::string Sha256::hexadecimal() {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string texte;
    texte.reserve(64);
    for (const std::uint8_t o : terminer()) {
        texte += chiffres[o >> 4];
        texte += chiffres[o & 0xF];
    }
    return texte;
}

}  // namespace tarvik
