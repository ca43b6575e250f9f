// The plugin `terrain`: the field-device commands (keys, brightness,
// vibration, dialling, dictation key, dedicated mode, phone network, text
// size, links). On the desktop only the text size (the calling view's
// zoom) and the links (the browser) do anything; the others read their
// arguments as a phone would get them and then say the feature is Android's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/commandes/arguments.h"
#include "app/noyau/noyau.h"
#include "app/plateforme/ouverture.h"
#include "app/plateforme/vues.h"

namespace tarvik::app {

inline constexpr const char* refus_pont_appareil = "Touches physiques et rétroéclairage : Android seulement.";
inline constexpr const char* refus_raccourcis_dictee = "Raccourcis de dictée : Android seulement.";
inline constexpr const char* refus_mode_dedie = "Le mode dédié n'existe que sur les terminaux Android.";
inline constexpr const char* refus_composer = "Composer un numéro : Android seulement.";
inline constexpr const char* refus_numero = "Numéro refusé.";
inline constexpr const char* refus_adresse = "Adresse refusée : seules les pages https s'ouvrent.";

// 1 to 20 bytes, each an ASCII digit, "+", "*" or "#".
bool numero_composable(std::string_view numero);
// "https://" in lower case, then no white space and no control character
// (Unicode's, U+0085 and U+2028 included) anywhere; invalid UTF-8 is refused.
bool adresse_https_acceptee(std::string_view adresse);
// The text size as a zoom factor: 80 % to 200 %, as a fraction.
double facteur_zoom(std::uint16_t pourcent);

// What the commands reach of the desktop. `vues` is null in a core without a window.
struct BureauTerrain {
    std::shared_ptr<OuvertureExterne> ouverture;
    std::shared_ptr<VuesApplication> vues;
};

// One of the twelve commands, its arguments read first; `vue` is the
// calling web view. Throws the refusal as an Erreur.
Resultat executer_commande_terrain(std::string_view commande, const Arguments& arguments, const std::string& vue,
                                   const BureauTerrain& bureau);

// The twelve names; anything else is not a command of the plugin.
bool est_commande_terrain(std::string_view commande);

// Adds the plugin to the core (its set-up step does nothing).
void preparer_plugin_terrain(Noyau& noyau, BureauTerrain bureau);

}  // namespace tarvik::app
