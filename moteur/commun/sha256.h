// SHA-256 over bytes fed in pieces, through OpenSSL's EVP interface: the one
// wrapper the journal chain, the library fingerprint and the pack installer
// share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace tarvik {

class Sha256 {
public:
    // Throws Erreur "SHA-256 indisponible" when OpenSSL cannot hash.
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void ajouter(const void* octets, std::size_t taille);
    void ajouter(std::string_view octets) { ajouter(octets.data(), octets.size()); }

    // Either ends the computation; nothing may be added afterwards.
    std::array<std::uint8_t, 32> terminer();
    std::string hexadecimal();

private:
    struct Libere {
        void operator()(evp_md_ctx_st* contexte) const;
    };
    std::unique_ptr<evp_md_ctx_st, Libere> contexte_;
};

}  // namespace tarvik
