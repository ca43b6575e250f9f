/*
 * Sets up the device plugins one after another on the core, noting a step after each but the last,
 * and passes the desktop's handles to the two that use them.
 */
#include "app/demarrage/plugins_appareil.h"

#include "app/chemins/chemins.h"
#include "app/coffre/plugin_coffre.h"
#include "app/execution/journal_demarrage.h"
#include "app/stockage/stockage.h"
#include "plugins/bluetooth/bluetooth.h"
#include "plugins/systeme/systeme.h"
#include "plugins/terrain/terrain.h"

namespace tarvik::app {

void preparer_plugins_appareil(Noyau& noyau, const Bureau& bureau) {
    preparer_plugin_bluetooth(noyau);
    noter_demarrage("etat Bluetooth");
    preparer_plugin_coffre(noyau.etats());
    noter_demarrage("etat EtatPluginCoffre");
    preparer_plugin_stockage(noyau.etats());
    noter_demarrage("etat Stockage");
    // The lambda below keeps this reference: it names the core's own states, not a local, so it
    // outlives this call but not the core.
    const Etats& etats = noyau.etats();
    // The paths are registered by the start-up loading, after the set-up steps.
    preparer_plugin_systeme(noyau, bureau.application,
                            {bureau.ouverture, bureau.vues,
                             [&etats] { return etats.obtenir<Chemins>("chemins", "plugin:systeme")->exports(); }});
    noter_demarrage("etat Systeme");
    preparer_plugin_terrain(noyau, {bureau.ouverture, bureau.vues});
}

}  // namespace tarvik::app
