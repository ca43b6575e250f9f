// The plugin `coffre` on this system: its set-up step alone, which
// registers a marker state that nothing reads (a device side would give
// it content). Distinct from the vault's own state `Coffre`.
#pragma once

#include <memory>

#include "app/commandes/etats.h"

namespace tarvik::app {

struct EtatPluginCoffre {};

// A second set-up leaves the first marker in place.
inline void preparer_plugin_coffre(Etats& etats) { etats.enregistrer(std::make_shared<EtatPluginCoffre>()); }

}  // namespace tarvik::app
