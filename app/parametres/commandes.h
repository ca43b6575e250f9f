// The command groups of the settings, device, storage and masking modules,
// registered together by enregistrer_commandes_parametres.
#pragma once

#include "app/commandes/registre.h"

namespace tarvik::app {

void enregistrer_commandes_appareil(RegistreCommandes& registre);
void enregistrer_commandes_stockage(RegistreCommandes& registre);
void enregistrer_commandes_masquage(RegistreCommandes& registre);

}  // namespace tarvik::app
