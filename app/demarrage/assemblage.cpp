#include "app/demarrage/assemblage.h"

#include "app/demarrage/preparation.h"

namespace tarvik::app {

std::unique_ptr<Noyau> assembler_noyau(const Emplacements& emplacements, std::shared_ptr<PontInterface> pont,
                                       std::string cle_invocation, std::shared_ptr<Trousseau> trousseau) {
    auto noyau = std::make_unique<Noyau>(std::move(pont), std::move(cle_invocation));
    charger_etats_au_demarrage(*noyau, emplacements, std::move(trousseau));
    return noyau;
}

}  // namespace tarvik::app
