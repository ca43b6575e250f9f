#include "app/demarrage/plugins_appareil.h"

#include "app/chemins/chemins.h"
#include "app/coffre/plugin_coffre.h"
#include "app/stockage/stockage.h"
#include "plugins/bluetooth/bluetooth.h"
#include "plugins/systeme/systeme.h"
#include "plugins/terrain/terrain.h"

namespace tarvik::app {

void preparer_plugins_appareil(Noyau& noyau, const Bureau& bureau) {
    preparer_plugin_bluetooth(noyau);
    preparer_plugin_coffre(noyau.etats());
    preparer_plugin_stockage(noyau.etats());
    const Etats& etats = noyau.etats();
    // The paths are registered by the start-up loading, after the set-up steps.
    preparer_plugin_systeme(noyau, bureau.application,
                            {bureau.ouverture, bureau.vues,
                             [&etats] { return etats.obtenir<Chemins>("chemins", "plugin:systeme")->exports(); }});
    preparer_plugin_terrain(noyau, {bureau.ouverture, bureau.vues});
}

}  // namespace tarvik::app
