#include "app/poste_radio/canal_prive.h"

#include "radio/poste/chargement_poste.h"

namespace tarvik::app {

std::shared_ptr<EtatCanalPrive> charger_etat_canal_prive(const fs::path& donnees) {
    auto etat = std::make_shared<EtatCanalPrive>();
    etat->chemin = donnees / "radio" / "groupe.json";
    etat->canal = radio::charger_lien_canal(etat->chemin);
    return etat;
}

void recharger_canal_prive(EtatCanalPrive& etat) {
    // Read without the lock; only the replacement takes it.
    auto canal = radio::charger_lien_canal(etat.chemin);
    std::lock_guard verrou(etat.verrou);
    etat.canal = std::move(canal);
}

std::optional<radio::meshtastic::CanalPrive> canal_courant(EtatCanalPrive& etat) {
    std::lock_guard verrou(etat.verrou);
    return etat.canal;
}

}  // namespace tarvik::app
