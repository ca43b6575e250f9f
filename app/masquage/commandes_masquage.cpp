// The screen-masking command: applies the masking now and answers the
// protection in force, or why it cannot be given.
#include "app/masquage/masquage.h"
#include "app/parametres/commandes.h"

namespace tarvik::app {

void enregistrer_commandes_masquage(RegistreCommandes& registre) {
    registre.enregistrer("appliquer_masquage_ecran", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return nlohmann::json(appliquer_masquage_fenetres(c.etats));
    });
}

}  // namespace tarvik::app
