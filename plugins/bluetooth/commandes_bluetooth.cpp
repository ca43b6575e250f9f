// `rechercher_modules_bluetooth`: the interface's search for Meshtastic
// modules, five seconds long, on the blocking pool.
#include "app/commandes/toutes.h"
#include "plugins/bluetooth/bluetooth.h"

namespace tarvik::app {

void enregistrer_commandes_bluetooth(RegistreCommandes& registre) {
    registre.enregistrer("rechercher_modules_bluetooth", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return valeur_modules(rechercher_modules_ble(c.etat<Bluetooth>("bluetooth")->acces, milliseconds(5000)));
    });
}

}  // namespace tarvik::app
