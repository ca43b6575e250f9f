/*
 * Keeps the linked-device group read from disk in shared state: a load builds the state, a reload
 * swaps the group, and readers get copies, so no reference into the state outlives the lock.
 */
#include "app/poste_radio/etat_liaison.h"

#include "radio/poste/chargement_poste.h"

namespace tarvik::app {

std::shared_ptr<EtatLiaison> charger_etat_liaison(const fs::path& donnees) {
    auto etat = std::make_shared<EtatLiaison>();
    etat->chemin = donnees / "radio" / "foyer.json";
    etat->groupe = radio::lire_groupe_appareils(etat->chemin);
    return etat;
}

void recharger_groupe_appareils(EtatLiaison& etat) {
    // Read without the lock; only the replacement takes it.
    auto groupe = radio::lire_groupe_appareils(etat.chemin);
    // Taken after the file read, so readers are not held up by the disk.
    std::lock_guard verrou(etat.verrou);
    etat.groupe = std::move(groupe);
}

std::optional<radio::GroupeAppareils> groupe_courant(EtatLiaison& etat) {
    std::lock_guard verrou(etat.verrou);
    return etat.groupe;
}

}  // namespace tarvik::app
