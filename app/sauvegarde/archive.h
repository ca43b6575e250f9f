// The backup archive, byte by byte:
//   "TARVIK-SAUVEGARDE-1\n" | header length (u32 LE, at most 65536) |
//   header (compact JSON: version, cree_le, sel, memoire_kib, passes) |
//   nonce (12) | AES-256-GCM body | tag (16)
// The key comes from the pass phrase by Argon2id; the header bytes are the
// additional data, so the date can be shown before the phrase is known but
// cannot be altered. The body is a run of entries: u16 LE name length,
// name, u64 LE data length, data.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "moteur/commun/fichiers.h"
#include "moteur/commun/secret.h"

namespace tarvik::app {

inline constexpr std::string_view ligne_sauvegarde = "TARVIK-SAUVEGARDE-1\n";
inline constexpr std::uint32_t entete_max = 65536;
inline constexpr std::uint32_t memoire_sauvegarde_kib = 65536;
inline constexpr std::uint32_t passes_sauvegarde = 3;

struct EnteteSauvegarde {
    std::uint32_t version = 1;
    std::string cree_le;  // "YYYY-MM-DD HH:MM:SS", local time
    std::string sel;      // base64 of 16 bytes
    std::uint32_t memoire_kib = memoire_sauvegarde_kib;
    std::uint32_t passes = passes_sauvegarde;
};

struct ManifesteSauvegarde {
    std::uint32_t version = 1;
    std::string cree_le;
    std::string application = "0.1.63";
    bool documents = false;
};

struct ContenuSauvegarde {
    ManifesteSauvegarde manifeste;
    Cle32 transport;
    std::map<std::string, OctetsSecrets> entrees;  // by name, bytewise
};

// The AES key of an archive: Argon2id of the trimmed phrase.
Cle32 cle_sauvegarde(std::string_view phrase, std::span<const std::uint8_t> sel, std::uint32_t memoire_kib,
                     std::uint32_t passes);

void ajouter_entree(OctetsSecrets& corps, std::string_view nom, std::span<const std::uint8_t> donnees);
std::string texte_manifeste(const ManifesteSauvegarde& manifeste);

// Seals a complete body (it is encrypted in place and wiped) into an archive.
Octets sceller_sauvegarde(OctetsSecrets corps, std::string_view phrase, const std::string& cree_le);
// The same once the key is derived: the archive of `corps` under `cle`, with
// the header text `entete` (whose costs and salt must be those of `cle`).
Octets sceller_sous_entete(OctetsSecrets corps, const Cle32& cle, std::string_view entete);

// The header of an archive's first bytes (at most 65 560 are needed), for
// showing its date before the phrase is asked; the same checks as a restore.
EnteteSauvegarde lire_entete_sauvegarde(std::span<const std::uint8_t> debut);

// Reads and authenticates a whole archive; the first failure throws its sentence.
ContenuSauvegarde lire_sauvegarde(std::span<const std::uint8_t> archive, std::string_view phrase);

}  // namespace tarvik::app
