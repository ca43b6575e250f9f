// The plugin `systeme`: the operating system's services (reading aloud,
// voices, printing, position and tracking, folder choice, exported files).
// On the desktop the web view reads aloud, prints and finds the position
// itself; the plugin shows an export in the file manager and lets the user
// choose a folder, and reads every other command's arguments before saying
// where the feature lives.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/commandes/arguments.h"
#include "app/masquage/masquage.h"
#include "app/noyau/noyau.h"
#include "app/plateforme/ouverture.h"
#include "app/plateforme/vues.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// The application handle, registered by the plugin's set-up step; the
// setup hook hands it to the screen-masking thread.
struct Systeme {
    std::shared_ptr<FenetresApplication> application;
};

inline constexpr const char* refus_parler = "Sur ce système, la vue web lit elle-même à voix haute.";
inline constexpr const char* refus_reglages_voix = "Les voix de ce système se règlent dans ses propres réglages.";
inline constexpr const char* refus_imprimer = "Sur ordinateur, l'impression passe par window.print().";
inline constexpr const char* refus_position = "La position passe par la vue web sur ce système.";
inline constexpr const char* refus_choisir_dossier = "Sur cet appareil, le chemin du dossier se saisit directement.";
inline constexpr const char* refus_hors_exports = "Seuls les fichiers du dossier des exports peuvent être copiés.";
inline constexpr const char* refus_copie_export = "Sur ordinateur, l'export est déjà dans le dossier des exports.";

// The export-file test: `chemin` resolved through the file system ("." and
// "..", links, a relative path from the current folder) must be a regular
// file lying directly in the program's exports folder, itself resolved.
// Answers the resolved path. A path that does not resolve: "« chemin » est
// introuvable." with the path as sent; any other file, another folder
// named exports included: refus_hors_exports.
fs::path verifier_fichier_export(const std::string& chemin, const fs::path& dossier_exports);

struct BureauSysteme {
    std::shared_ptr<OuvertureExterne> ouverture;
    std::shared_ptr<VuesApplication> vues;             // null without a window
    std::function<fs::path()> dossier_exports;          // asked at each call
};

// One of the nine commands, its arguments read first; `vue` is the
// calling web view. Throws the refusal as an Erreur.
Resultat executer_commande_systeme(std::string_view commande, const Arguments& arguments, const std::string& vue,
                                   const BureauSysteme& bureau);

bool est_commande_systeme(std::string_view commande);

// The set-up step: registers `Systeme` with `application` unless one is
// registered already (the first stays), and adds the plugin.
void preparer_plugin_systeme(Noyau& noyau, std::shared_ptr<FenetresApplication> application, BureauSysteme bureau);

}  // namespace tarvik::app
