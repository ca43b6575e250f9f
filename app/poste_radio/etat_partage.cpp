/*
 * Holds the transfer list in memory and tells a callback when it is replaced. Reloading and
 * forgetting both go through one replacement helper, while the first load fills the state directly
 * and calls nothing.
 */
#include "app/poste_radio/etat_partage.h"

#include "radio/poste/chargement_poste.h"

namespace tarvik::app {

namespace {

void remplacer(EtatPartage& etat, std::vector<radio::Transfert> transferts) {
    std::function<void()> changement;
    {
        std::lock_guard verrou(etat.verrou);
        etat.transferts = std::move(transferts);
        // Copied under the lock and called after it is released, so the callback can itself call
        // transferts_courants without deadlocking on this non-recursive mutex.
        changement = etat.changement;
    }
    if (changement) changement();
}

}  // namespace

std::shared_ptr<EtatPartage> charger_etat_partage(const fs::path& donnees) {
    auto etat = std::make_shared<EtatPartage>();
    etat->dossier = donnees / "radio" / "partage";
    etat->transferts = radio::charger_transferts(etat->dossier);
    return etat;
}

void recharger_transferts(EtatPartage& etat) {
    // Read without the lock; only the replacement takes it.
    remplacer(etat, radio::charger_transferts(etat.dossier));
}

void oublier_transferts(EtatPartage& etat) { remplacer(etat, {}); }

std::vector<radio::Transfert> transferts_courants(EtatPartage& etat) {
    std::lock_guard verrou(etat.verrou);
    return etat.transferts;
}

}  // namespace tarvik::app
