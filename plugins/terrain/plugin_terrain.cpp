// The plugin `terrain` in the core: the dedicated mode, the zoom and the
// browser's start wait on something and run on the blocking pool.
#include "plugins/tache_plugin.h"
#include "plugins/terrain/terrain.h"

namespace tarvik::app {

void preparer_plugin_terrain(Noyau& noyau, BureauTerrain bureau) {
    noyau.ajouter_plugin(
        "terrain",
        std::make_unique<PluginParCommandes>(
            est_commande_terrain,
            [](std::string_view c) { return c == "regler_mode_dedie" || c == "taille_texte" || c == "ouvrir_lien"; },
            [bureau = std::move(bureau)](std::string_view c, const Arguments& a, const std::string& vue) {
                return executer_commande_terrain(c, a, vue, bureau);
            },
            noyau.execution()));
}

}  // namespace tarvik::app
