#include "app/assistant/arret_serveurs.h"

#include <mutex>

namespace tarvik::app {

void arreter_serveur_modele(EtatAssistant& etat) {
    std::optional<ServeursAssistant> partants;
    {
        const std::lock_guard verrou(etat.serveurs_verrou);
        partants.swap(etat.serveurs);
    }
    // Dropped outside the lock: ending the processes may take a while.
    partants.reset();
}

}  // namespace tarvik::app
