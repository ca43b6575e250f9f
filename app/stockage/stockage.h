// Where data packs live: the data folder, or a removable card named in
// stockage.json. Pack files kept on the card are made visible at their
// usual place under the data folder through symbolic links, so the rest of
// the program finds every pack file under `donnees`. On this desktop build
// no card can be chosen from the interface, but a card path found in the
// file is honoured everywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/chemins/chemins.h"
#include "app/commandes/etats.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// The marker state of the storage module; the storage commands require it.
struct Stockage {};

// The set-up step of the plugin `stockage`; a second one leaves the first state.
inline void preparer_plugin_stockage(Etats& etats) { etats.enregistrer(std::make_shared<Stockage>()); }

inline constexpr const char* message_carte_android = "Le choix de la carte microSD n'existe que sur Android.";
inline constexpr const char* message_importer_pack =
    "Sur ordinateur, un pack copié sur un disque s'installe depuis Paramètres, Mises à jour.";

// The card path of stockage.json, or nothing: a missing or unreadable file,
// invalid JSON, neither an object nor a one-element array, "carte" neither a
// text nor null, or "carte" given twice all mean no card.
std::optional<std::string> lire_stockage(const fs::path& donnees);

// The text written by the choice of the data folder.
inline constexpr std::string_view texte_stockage_interne = "{\n  \"carte\": null\n}";
// Writes it in place (no temporary file: any truncated form reads as "no card").
void ecrire_stockage_interne(const fs::path& donnees);

// The folders that receive a pack: a copy of `chemins` for a free pack or
// when no card is chosen; else the card and its folder "donnees" (created).
// An absent card: "La carte microSD choisie pour les packs est absente (…)…".
Chemins dossier_packs(const Chemins& chemins, bool gratuit);

// Makes `lien` a symbolic link to `cible`. A link there already pointing
// to `cible` stays; one pointing elsewhere is replaced; a regular file is
// replaced only when `remplacer_fichier`; a folder or any other entry is
// left alone and no link is made (not an error). Missing folders are made.
// Failures: "lien <lien> : <cause>".
void lier_chemin(const fs::path& cible, const fs::path& lien, bool remplacer_fichier);

// Links each pack file of the chosen card's "donnees" folder into `donnees`
// where nothing reachable stands yet; answers how many links it made. No
// card, or an absent one, gives 0. Never replaces a regular file; replaces
// a dangling link. Stops at the first error ("lien <cible> : <cause>").
std::uint64_t relier_packs_carte(const fs::path& donnees);

// Body of the start-up storage check: links what the card holds, and
// writes a failure as one line "carte microSD : …" on the standard error.
void verifier_emplacement_packs(Chemins chemins);

}  // namespace tarvik::app
