// The fixed constants mixed into key derivation and sealing.
//
// Every database, encrypted file, vault envelope and backup of every
// installation is keyed through these bytes: a build with other values
// cannot read anything an earlier build wrote. They are frozen; a new
// scheme gets new constants with a new version mark, beside these.
#pragma once

#include <string_view>

namespace tarvik::chiffrement {

// HKDF salt of every derivation from a 32-byte key.
inline constexpr std::string_view sel_derivation = "tarvik";
// HKDF info of the SQLCipher page key of a database.
inline constexpr std::string_view libelle_base = "tarvik-base-sqlc-v1";
// HKDF info of the AES-256-GCM key of encrypted files.
inline constexpr std::string_view libelle_fichiers = "tarvik-fichiers-v1";
// Additional authenticated data of the vault's code envelope.
inline constexpr std::string_view libelle_enveloppe_coffre = "tarvik-coffre-code-v1";

static_assert(sel_derivation.size() == 6);
static_assert(libelle_base.size() == 19);
static_assert(libelle_fichiers.size() == 18);
static_assert(libelle_enveloppe_coffre.size() == 21);

}  // namespace tarvik::chiffrement
