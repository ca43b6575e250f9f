// The territory announcement: the household's territory with its units,
// emergency numbers and radio region, pushed to the interface as the event
// `territoire` after the household data reopen.
#pragma once

#include <nlohmann/json.hpp>

#include "app/commandes/etats.h"
#include "app/interface/pont.h"
#include "moteur/base/sqlite.h"

namespace tarvik::app {

// The territory record of the household settings (France when unset or unknown).
nlohmann::ordered_json enregistrement_territoire(base::Connexion& connexion);

// Reads the settings under the household lock and emits `territoire`.
void annoncer_territoire(const Etats& etats, PontInterface& pont);

}  // namespace tarvik::app
