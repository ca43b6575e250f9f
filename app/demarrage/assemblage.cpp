#include "app/demarrage/assemblage.h"

#include "app/chemins/chemins.h"
#include "app/appareil/appareil.h"
#include "app/masquage/masquage.h"
#include "app/mesure/mesure.h"
#include "app/packs/etat_packs.h"
#include "app/parametres/etat_parametres.h"
#include "app/rapports/rapports.h"
#include "app/stockage/stockage.h"
#include "app/verrou/verrou.h"

namespace tarvik::app {

std::unique_ptr<Noyau> assembler_noyau(const Emplacements& emplacements, std::shared_ptr<PontInterface> pont,
                                       std::string cle_invocation) {
    auto noyau = std::make_unique<Noyau>(std::move(pont), std::move(cle_invocation));
    Etats& etats = noyau->etats();
    etats.enregistrer(std::make_shared<Chemins>(Chemins{emplacements.racine, emplacements.donnees}));
    etats.enregistrer(std::make_shared<EtatPacks>());
    etats.enregistrer(creer_etat_parametres(emplacements.donnees));
    etats.enregistrer(creer_etat_appareil(emplacements.donnees));
    etats.enregistrer(std::make_shared<EtatMesure>(emplacements.donnees / "mesure.json"));
    // The lock record starts empty here; reading verrou.json belongs to the vault.
    etats.enregistrer(std::make_shared<Verrou>(emplacements.donnees / "verrou.json", EnregistrementVerrou{}));
    etats.enregistrer(std::make_shared<Stockage>());
    std::error_code ec;
    rapports_desactives.store(fs::exists(Chemins{emplacements.racine, emplacements.donnees}.rapports_arretes(), ec),
                              std::memory_order_release);
    return noyau;
}

}  // namespace tarvik::app
