// Commands of the data packs.
#include "app/commandes/toutes.h"
#include "app/packs/etat_packs.h"

namespace tarvik::app {

void enregistrer_commandes_packs(RegistreCommandes& registre) {
    // Does not wait: the download sees the flag and stops on its own.
    registre.enregistrer("annuler_telechargement_pack", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        c.etat<EtatPacks>("packs")->arret.store(true, std::memory_order_release);
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
