// The two stations that run without a LoRa module: the simulated base
// station, and the household device that has only the Wi-Fi group link.
// Both run the station loop unchanged; only their transport differs.
#pragma once

#include "radio/poste/boucle.h"
#include "radio/poste/ordres.h"

namespace tarvik::radio::poste {

// The module port "simulation": the loop over a simulated medium shared by
// the station's own node and a base that answers. `licencie` puts the
// station's simulated module in radio-amateur mode. Returns or throws as
// faire_tourner_poste does.
void faire_tourner_poste_simulation(ContextePoste& contexte, RecepteurPoste& ordres, bool licencie);

// The module port "wifi": the loop with no module at all, its node number
// from the station identity. Throws Erreur without running when the
// private channel (`contexte.canal_prive`) gives no key; otherwise returns
// or throws as faire_tourner_poste does.
void faire_tourner_poste_wifi(ContextePoste& contexte, RecepteurPoste& ordres);

}  // namespace tarvik::radio::poste
