// HKDF, AES-256-GCM, random bytes and hex on OpenSSL 3's EVP interface.
#include "moteur/chiffrement/primitives.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "moteur/chiffrement/constantes.h"
#include "moteur/commun/erreur.h"

namespace tarvik::chiffrement {

namespace {

struct LibererKdf {
    void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
    void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Kdf = std::unique_ptr<EVP_KDF, LibererKdf>;
using ContexteKdf = std::unique_ptr<EVP_KDF_CTX, LibererKdf>;
using ContexteChiffre = std::unique_ptr<EVP_CIPHER_CTX, LibererKdf>;

// OSSL_PARAM wants non-const pointers even for inputs it only reads.
OSSL_PARAM parametre_octets(const char* nom, std::span<const std::uint8_t> octets) {
    static std::uint8_t vide = 0;
    return OSSL_PARAM_construct_octet_string(
        nom, octets.empty() ? &vide : const_cast<std::uint8_t*>(octets.data()), octets.size());
}

// EVP updates take an int length: long contents go through in slices.
constexpr std::size_t tranche = 1u << 30;

// Key schedule shared by sealing and opening; false when OpenSSL refuses.
bool preparer_gcm(EVP_CIPHER_CTX* ctx, bool sceller, const Cle32& cle,
                  std::span<const std::uint8_t, taille_nonce> nonce, std::span<const std::uint8_t> aad) {
    const auto init = sceller ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    if (init(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) return false;
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(taille_nonce), nullptr) != 1) return false;
    if (init(ctx, nullptr, nullptr, cle.data(), nonce.data()) != 1) return false;
    const auto update = sceller ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    for (std::size_t fait = 0; fait < aad.size(); fait += tranche) {
        const int n = static_cast<int>(std::min(tranche, aad.size() - fait));
        int sortie = 0;
        if (update(ctx, nullptr, &sortie, aad.data() + fait, n) != 1) return false;
    }
    return true;
}

bool transformer(EVP_CIPHER_CTX* ctx, bool sceller, std::span<std::uint8_t> donnees) {
    const auto update = sceller ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    for (std::size_t fait = 0; fait < donnees.size(); fait += tranche) {
        const int n = static_cast<int>(std::min(tranche, donnees.size() - fait));
        int sortie = 0;
        // GCM is a stream mode: output length equals input length, in place.
        if (update(ctx, donnees.data() + fait, &sortie, donnees.data() + fait, n) != 1 || sortie != n) return false;
    }
    return true;
}

}  // namespace

void hkdf_sha256(std::span<const std::uint8_t> cle, std::span<const std::uint8_t> sel,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> sortie) {
    Kdf kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
    ContexteKdf ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!ctx) throw Erreur("dérivation de clé impossible");
    char digest[] = "SHA256";
    OSSL_PARAM parametres[5];
    std::size_t n = 0;
    parametres[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    parametres[n++] = parametre_octets(OSSL_KDF_PARAM_KEY, cle);
    parametres[n++] = parametre_octets(OSSL_KDF_PARAM_SALT, sel);
    if (!info.empty()) parametres[n++] = parametre_octets(OSSL_KDF_PARAM_INFO, info);
    parametres[n] = OSSL_PARAM_construct_end();
    if (EVP_KDF_derive(ctx.get(), sortie.data(), sortie.size(), parametres) != 1) {
        effacer_memoire(sortie.data(), sortie.size());
        throw Erreur("dérivation de clé impossible");
    }
}

Cle32 deriver_cle(const Cle32& cle, std::span<const std::uint8_t> libelle) {
    Cle32 derivee;
    hkdf_sha256(cle.octets(), octets_de(sel_derivation), libelle, derivee.octets());
    return derivee;
}

void effacer_cle(Cle32& cle) { effacer_memoire(cle.data(), Cle32::taille); }

void octets_aleatoires(std::span<std::uint8_t> sortie) {
    for (std::size_t fait = 0; fait < sortie.size(); fait += tranche) {
        const int n = static_cast<int>(std::min(tranche, sortie.size() - fait));
        if (RAND_bytes(sortie.data() + fait, n) != 1)
            throw Erreur("Générateur aléatoire du système indisponible.");
    }
}

void sceller_aes_gcm(const Cle32& cle, std::span<const std::uint8_t, taille_nonce> nonce,
                     std::span<const std::uint8_t> aad, std::span<std::uint8_t> donnees,
                     std::span<std::uint8_t, taille_etiquette> etiquette) {
    ContexteChiffre ctx(EVP_CIPHER_CTX_new());
    int fin = 0;
    if (!ctx || !preparer_gcm(ctx.get(), true, cle, nonce, aad) || !transformer(ctx.get(), true, donnees) ||
        EVP_EncryptFinal_ex(ctx.get(), nullptr, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(taille_etiquette), etiquette.data()) != 1) {
        // Never leave half-encrypted bytes that look like a result.
        effacer_memoire(donnees.data(), donnees.size());
        throw Erreur("chiffrement impossible");
    }
}

bool ouvrir_aes_gcm(const Cle32& cle, std::span<const std::uint8_t, taille_nonce> nonce,
                    std::span<const std::uint8_t> aad, std::span<std::uint8_t> donnees,
                    std::span<const std::uint8_t, taille_etiquette> etiquette) {
    ContexteChiffre ctx(EVP_CIPHER_CTX_new());
    std::uint8_t attendue[taille_etiquette];
    std::copy(etiquette.begin(), etiquette.end(), attendue);
    int fin = 0;
    // OpenSSL compares the tags with CRYPTO_memcmp, in constant time.
    const bool ok = ctx && preparer_gcm(ctx.get(), false, cle, nonce, aad) && transformer(ctx.get(), false, donnees) &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(taille_etiquette), attendue) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), nullptr, &fin) == 1;
    if (!ok) effacer_memoire(donnees.data(), donnees.size());
    return ok;
}

ScellementGcm::ScellementGcm(const Cle32& cle, std::span<const std::uint8_t, taille_nonce> nonce,
                             std::span<const std::uint8_t> aad)
    : ctx_(EVP_CIPHER_CTX_new()) {
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
    if (!ctx || !preparer_gcm(ctx, true, cle, nonce, aad)) {
        EVP_CIPHER_CTX_free(ctx);
        throw Erreur("chiffrement impossible");
    }
}

ScellementGcm::~ScellementGcm() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_)); }

void ScellementGcm::chiffrer(std::span<std::uint8_t> morceau) {
    if (!transformer(static_cast<EVP_CIPHER_CTX*>(ctx_), true, morceau)) {
        effacer_memoire(morceau.data(), morceau.size());
        throw Erreur("chiffrement impossible");
    }
}

void ScellementGcm::terminer(std::span<std::uint8_t, taille_etiquette> etiquette) {
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
    int fin = 0;
    if (EVP_EncryptFinal_ex(ctx, nullptr, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(taille_etiquette), etiquette.data()) != 1)
        throw Erreur("chiffrement impossible");
}

void dechiffrer_plage_gcm(const Cle32& cle, std::span<const std::uint8_t, taille_nonce> nonce, std::uint64_t decalage,
                          std::span<std::uint8_t> morceau) {
    // A 12-byte nonce makes the first counter block nonce || 1, kept for the
    // tag; the content starts at counter 2. Contents stay far below the
    // 2^32 blocks where GCM's 32-bit counter and CTR's 128-bit one part.
    const std::uint64_t bloc = decalage / 16 + 2;
    if (bloc > 0xFFFFFFFFu) throw Erreur("déchiffrement impossible");
    std::array<std::uint8_t, 16> compteur{};
    std::copy(nonce.begin(), nonce.end(), compteur.begin());
    for (int i = 0; i < 4; ++i) compteur[12 + i] = static_cast<std::uint8_t>(bloc >> (24 - 8 * i));
    ContexteChiffre ctx(EVP_CIPHER_CTX_new());
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, cle.data(), compteur.data()) == 1;
    std::uint8_t saut[16] = {};
    int sortie = 0;
    if (ok && decalage % 16)
        ok = EVP_EncryptUpdate(ctx.get(), saut, &sortie, saut, static_cast<int>(decalage % 16)) == 1;
    ok = ok && transformer(ctx.get(), true, morceau);
    effacer_memoire(saut, sizeof saut);
    if (!ok) {
        effacer_memoire(morceau.data(), morceau.size());
        throw Erreur("déchiffrement impossible");
    }
}

std::string hex_majuscules(std::span<const std::uint8_t> octets) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string texte;
    texte.reserve(octets.size() * 2);
    for (std::uint8_t o : octets) {
        texte.push_back(chiffres[o >> 4]);
        texte.push_back(chiffres[o & 0x0F]);
    }
    return texte;
}

std::optional<Octets> octets_depuis_hex(std::string_view texte) {
    if (texte.size() % 2 != 0) return std::nullopt;
    auto valeur = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Octets octets;
    octets.reserve(texte.size() / 2);
    for (std::size_t i = 0; i < texte.size(); i += 2) {
        const int fort = valeur(texte[i]), faible = valeur(texte[i + 1]);
        if (fort < 0 || faible < 0) return std::nullopt;
        octets.push_back(static_cast<std::uint8_t>(fort << 4 | faible));
    }
    return octets;
}

}  // namespace tarvik::chiffrement
