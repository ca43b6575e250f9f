// What remains of installed packages: a byte-exact copy of each verified
// manifest and its signature under paquets-installes, so that the device
// can tell, by signed manifests, which packs it holds; and the links that
// make pack files kept on a memory card visible under the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/mises_a_jour/examen.h"
#include "app/mises_a_jour/paquet.h"

namespace tarvik::app {

inline constexpr std::string_view nom_paquets_installes = "paquets-installes";

// The kept folder of a manifest: the first 8 bytes of its SHA-256 as 16
// lower-case hexadecimal digits, under paquets-installes of `donnees`.
fs::path dossier_paquet_installe(const fs::path& donnees, std::span<const std::uint8_t> manifeste);

// Keeps `manifeste` (the bytes that were verified) and `signature` (its
// file's bytes, or nothing: an older signature there is removed). A kept
// package with the same `nom`, or whose every chemin the new one lists, is
// superseded first. Throws Erreur on a failure to write.
void garder_manifeste_installe(const fs::path& donnees, std::span<const std::uint8_t> manifeste,
                               const std::optional<std::vector<std::uint8_t>>& signature);

struct PaquetInstalle {
    fs::path dossier;
    Manifeste manifeste;
    std::vector<std::uint8_t> octets;  // the kept manifest's bytes, for checking its signature again
};

// The kept packages, sorted by folder; what cannot be read is left out.
std::vector<PaquetInstalle> lire_paquets_installes(const fs::path& donnees);

// The name a kept package gives the model file `fichier` under `donnees`,
// while that file still has the size the package listed (a file put there
// by hand since keeps its own name); nothing otherwise.
std::optional<std::string> nom_modele_installe(const fs::path& donnees, const fs::path& fichier);

// Negative, zero or positive as manifest `a` was published before, with or
// after `b`: by `publie_le` when both read as dates (2026-01-15, or
// 15 janvier 2026) and differ, then by the numbers of `version` (2026.10
// after 2026.9) when both hold some; zero when nothing tells.
int comparer_publications(const Manifeste& a, const Manifeste& b);

// The refusal of `manifeste` when a package of the same `nom` kept under
// `donnees` was published after it, naming both versions ("… plus ancien
// …"); nothing otherwise. A signed package from last year must not put its
// files back over this year's.
std::optional<std::string> refus_plus_ancien(const fs::path& donnees, const Manifeste& manifeste);

// lire_manifeste_paquet, then, when it found no problem, refus_plus_ancien
// against the packages kept under the destination data folder: the
// examination that the search shows and the installation acts on.
PaquetExamine examiner_paquet(const RacinesPaquet& racines, const fs::path& dossier, const EditeursDeConfiance& editeurs);

// One folder, written either way ("a/b", "a/b/", "a/./b").
bool meme_chemin(const fs::path& a, const fs::path& b);

// Gives each listed file that the pack's roots send under the card's data
// folder a link at the same place under `donnees` (files under outils/ get
// none). Nothing to do when the pack's data folder is `donnees`. Throws the
// path policy's refusal or lier_chemin's failure; links made stay.
void lier_fichiers_paquet(const fs::path& donnees, const RacinesPaquet& racines_pack,
                          const std::vector<FichierPaquet>& fichiers);

}  // namespace tarvik::app
