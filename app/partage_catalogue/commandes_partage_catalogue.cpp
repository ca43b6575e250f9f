// The commands of catalogue sharing: its state for the interface, and the
// user's consent, which starts a pass at once when it is given.
#include "app/commandes/toutes.h"
#include "app/execution/execution.h"
#include "app/partage_catalogue/partage_catalogue.h"

namespace tarvik::app {

void enregistrer_commandes_partage_catalogue(RegistreCommandes& registre) {
    registre.enregistrer("etat_partage_catalogue", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return bilan_en_json(etat_du_partage(*c.etat<EtatPartageCatalogue>("etat")));
    });

    registre.enregistrer("choisir_partage_catalogue", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const bool accord = c.arguments.requis<bool>("accord");
        auto etat = c.etat<EtatPartageCatalogue>("etat");
        const BilanPartageCatalogue bilan = choisir_partage(*etat, accord);
        // The answer does not wait for the network.
        if (accord) lancer_fil("partage du catalogue", [etat, pont = c.pont] { partager_objets_crees(*etat, pont); });
        return bilan_en_json(bilan);
    });
}

}  // namespace tarvik::app
