#include "app/assistant/arret_serveurs.h"

#include <mutex>

namespace tarvik::app {

void arreter_serveur_modele(EtatAssistant& etat) {
    // Before the lock, which a running writing aid holds until it sees this.
    etat.arrets.fetch_add(1);
    const std::lock_guard verrou(etat.moteur_verrou);
    // Dropped under the lock: a question waiting for it would otherwise
    // start its servers on ports the old children still hold.
    retirer_moteur(etat).reset();
}

}  // namespace tarvik::app
