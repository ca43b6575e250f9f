// The examination of a package folder before anything is installed: the
// manifest read and its signature checked, then every listed file run
// through the path policy and looked up by size. It reads the manifest,
// the signature and the files' metadata, never their content, and writes
// nothing. The first problem that forbids installing is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/mises_a_jour/paquet.h"

namespace tarvik::app {

// The only package format this version reads.
inline constexpr std::uint32_t format_paquet = 1;

enum class EtatSignature { valide, absente, invalide };

struct FichierExamine {
    std::string chemin;
    std::uint64_t octets = 0;
    bool remplacement = false;  // something already lies at the destination
};

struct PaquetExamine {
    fs::path dossier;
    Manifeste manifeste;
    std::vector<FichierExamine> fichiers;
    std::uint64_t octets = 0;  // the listed sizes added up
    EtatSignature signature = EtatSignature::absente;
    std::optional<std::string> signataire;
    std::optional<std::string> probleme;
    // The bytes that were read and checked, so that the installation keeps
    // these and not a second read of a medium that may have changed.
    std::vector<std::uint8_t> octets_manifeste;
    std::optional<std::vector<std::uint8_t>> octets_signature;
};

// Throws Erreur only when the folder has no readable manifest ("aucun
// manifeste-pelmun.json dans <dossier>" with the reason) or the manifest
// cannot be read ("manifeste illisible" with the reader's description);
// every other fault is the report's `probleme`.
PaquetExamine lire_manifeste_paquet(const RacinesPaquet& racines, const fs::path& dossier,
                                    const EditeursDeConfiance& editeurs);

// Keys dossier, manifeste, fichiers, octets, signature, signataire, probleme.
nlohmann::ordered_json paquet_examine_en_json(const PaquetExamine& paquet);

}  // namespace tarvik::app
