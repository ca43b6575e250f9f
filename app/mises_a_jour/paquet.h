// Packages: the signed manifest that lists a package's files, the check of
// its detached signature against the trusted publishers, and the path
// policy that turns a listed path into its destination and keeps packages
// away from the household's personal files. Update packages found in a
// folder, downloaded packs and packs received from another device all go
// through these three.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr std::string_view nom_manifeste = "manifeste-pelmun.json";
inline constexpr std::string_view nom_signature = "manifeste-pelmun.sig";
// No manifest is read past this size, wherever it comes from.
inline constexpr std::uint64_t taille_max_manifeste = 4'194'304;

struct FichierPaquet {
    std::string chemin;  // relative, '/' between elements; also names the destination
    std::uint64_t octets = 0;
    std::string sha256;  // hexadecimal, compared without regard to case
    // A model file's own name ("modele"), which its fixed file name hides.
    // Not one of the format's keys: readers that do not know it skip it.
    std::optional<std::string> modele;
};

struct Manifeste {
    std::uint32_t format = 0;
    std::string nom;
    std::string version;
    std::optional<std::string> publie_le;  // absent (or null) in the file: none
    std::optional<std::string> notes;
    std::vector<FichierPaquet> fichiers;
};

// The manifest from the file's exact bytes: one JSON object and nothing
// after it but white space, unknown keys skipped, every declared one of its
// type and range. Throws Erreur with the reader's description of the fault.
Manifeste lire_manifeste(std::span<const std::uint8_t> octets);

// Keys in the order of the record; absent texts written null.
nlohmann::ordered_json manifeste_en_json(const Manifeste& manifeste);

struct EditeurDeConfiance {
    std::string nom;                    // shown to the user as the signer
    std::array<std::uint8_t, 32> cle{};  // Ed25519 public key
};
using EditeursDeConfiance = std::vector<EditeurDeConfiance>;

// The publishers this build trusts: "Équipe Tarvik (2026)" with the key
// given to the build (TARVIK_CLE_EDITEUR); none when the build has no key.
const EditeursDeConfiance& editeurs_de_confiance();

// Their names, for the pages: an empty list says this build trusts no one.
nlohmann::ordered_json noms_editeurs_de_confiance();

// From now on editeurs_de_confiance() is empty, as in a build given no key:
// for the tests of that build's pages. It can only take trust away.
void oublier_editeurs_de_confiance();

// What examining or installing a signed package or pack answers when no
// publisher is trusted: this build trusts none, and how a build gets one.
Erreur sans_editeur_de_confiance();

// The 32 bytes written as 64 hexadecimal digits (either case); nothing otherwise.
std::optional<std::array<std::uint8_t, 32>> cle_depuis_hexadecimal(std::string_view texte);

// The bytes of manifeste-pelmun.sig in `dossier`; nothing when there is no
// readable signature file. Throws Erreur "signature illisible" for one too
// large to be a signature.
std::optional<std::vector<std::uint8_t>> lire_signature_paquet(const fs::path& dossier);

// Checks `signature` (a signature file's bytes) as a pure Ed25519 signature
// of `manifeste`: the name of the first publisher whose key verifies it.
// Throws Erreur as verifier_signature_paquet does, or
// sans_editeur_de_confiance() when `editeurs` is empty.
std::string verifier_octets_signature(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> manifeste,
                                      const EditeursDeConfiance& editeurs);

// Checks manifeste-pelmun.sig in `dossier` as a pure Ed25519 signature of
// `manifeste` (the manifest's exact bytes): the name of the first publisher
// whose key verifies it; nothing when there is no readable signature file.
// Throws Erreur "signature illisible" (not 64 bytes, nor 128 hexadecimal
// digits once trimmed) or "signature invalide" (no key verifies it).
std::optional<std::string> verifier_signature_paquet(const fs::path& dossier, std::span<const std::uint8_t> manifeste,
                                                     const EditeursDeConfiance& editeurs);

// Where the files of a package go: `racine` holds donnees/ and outils/,
// `donnees` is the data folder that files listed under donnees/ go to.
struct RacinesPaquet {
    fs::path racine;
    fs::path donnees;
};

// The destination of a listed `chemin`, decided on its text alone, or an
// Erreur quoting it: a path that is not plain relative elements of
// printable ASCII, one reaching the household's personal files, or one
// outside donnees/ and outils/ is refused.
fs::path politique_chemins_paquet(const RacinesPaquet& racines, std::string_view chemin);

// The plain elements of a listed `chemin` (empty and "." ones dropped), or
// an Erreur "chemin refusé dans le manifeste : …" for a leading "/" or ".",
// a "..", a control character or a byte beyond ASCII. The first check of
// the path policy, and the one every join of a `chemin` to a folder needs.
std::vector<std::string> elements_chemin_paquet(std::string_view chemin);

// A listed path as the manifest wrote it, fit for a one-line message
// (control characters replaced).
std::string citer_chemin(std::string_view chemin);

}  // namespace tarvik::app
