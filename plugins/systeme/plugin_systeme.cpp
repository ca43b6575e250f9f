// The plugin `systeme` in the core: showing a file and the folder chooser
// wait on the desktop and run on the blocking pool.
#include "plugins/systeme/systeme.h"
#include "plugins/tache_plugin.h"

namespace tarvik::app {

void preparer_plugin_systeme(Noyau& noyau, std::shared_ptr<FenetresApplication> application, BureauSysteme bureau) {
    noyau.etats().enregistrer(std::make_shared<Systeme>(Systeme{std::move(application)}));
    noyau.ajouter_plugin(
        "systeme",
        std::make_unique<PluginParCommandes>(
            est_commande_systeme,
            [](std::string_view c) { return c == "reveler" || c == "choisir_dossier" || c == "enregistrer_copie"; },
            [bureau = std::move(bureau)](std::string_view c, const Arguments& a, const std::string& vue) {
                return executer_commande_systeme(c, a, vue, bureau);
            },
            noyau.execution()));
}

}  // namespace tarvik::app
