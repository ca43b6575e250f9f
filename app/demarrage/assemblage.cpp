#include "app/demarrage/assemblage.h"

#include "app/chemins/chemins.h"
#include "app/packs/etat_packs.h"

namespace tarvik::app {

std::unique_ptr<Noyau> assembler_noyau(const Emplacements& emplacements, std::shared_ptr<PontInterface> pont,
                                       std::string cle_invocation) {
    auto noyau = std::make_unique<Noyau>(std::move(pont), std::move(cle_invocation));
    Etats& etats = noyau->etats();
    etats.enregistrer(std::make_shared<Chemins>(Chemins{emplacements.racine, emplacements.donnees}));
    etats.enregistrer(std::make_shared<EtatPacks>());
    return noyau;
}

}  // namespace tarvik::app
