// `ports_series`: the serial devices offered for the radio module and the
// GPS receiver. Listing them reads the system's device tree, so it runs
// off the interface's thread; it never fails, an empty list at worst.
#include "app/commandes/toutes.h"
#include "app/plateforme/ports_series.h"

namespace tarvik::app {

void enregistrer_commandes_ports_series(RegistreCommandes& registre) {
    registre.enregistrer("ports_series", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return nlohmann::json(lister_ports_series(*c.etat<PortsSeries>("ports_series")));
    });
}

}  // namespace tarvik::app
