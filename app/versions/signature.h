// Verifying minisign signatures (Ed25519; "ED" signatures sign the BLAKE2b-512
// digest of the data) against the updater's public key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::app {

struct ClePubliqueMinisign {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> cle{};
};

struct SignatureMinisign {
    bool prehachee = false;  // "ED": the data's BLAKE2b-512 digest is signed
    std::array<std::uint8_t, 8> id_cle{};
    std::array<std::uint8_t, 64> signature{};
    std::string commentaire_fiable;
    std::array<std::uint8_t, 64> signature_globale{};
};

// The key from the Base64 text of a minisign public-key file (comment line
// and key line), or from the key line alone. Throws Erreur when malformed.
ClePubliqueMinisign lire_cle_publique(std::string_view texte);

// The signature from the Base64 text of a minisign signature file, or from
// the file's own text. Throws Erreur when malformed.
SignatureMinisign lire_signature(std::string_view texte);

// Throws Erreur unless `signature` names `cle` and its trusted comment is
// signed by it (the global signature): what the feed can be checked for
// before the build is fetched.
void verifier_commentaire_signe(const ClePubliqueMinisign& cle, const SignatureMinisign& signature);

// The version a trusted comment names: its tab-separated field "version:<v>"
// ("version:0.1.64" as `minisign -t` writes it). Nothing when no field, or
// fields that disagree.
std::optional<std::string> version_signee(std::string_view commentaire_fiable);

// Throws Erreur unless `signature` is by `cle` over `donnees`, trusted comment included.
void verifier_signature(const ClePubliqueMinisign& cle, const SignatureMinisign& signature,
                        std::span<const std::uint8_t> donnees);

}  // namespace tarvik::app
