// The own plugins of the core besides `versions`, in their start-up
// order: bluetooth, coffre, stockage, systeme, terrain. Their set-up steps
// run before the setup hook, which reads `Systeme` and `Bluetooth`.
#pragma once

#include <memory>

#include "app/masquage/masquage.h"
#include "app/noyau/noyau.h"
#include "app/plateforme/ouverture.h"
#include "app/plateforme/vues.h"

namespace tarvik::app {

// What of the desktop the plugins reach.
struct Bureau {
    std::shared_ptr<FenetresApplication> application;  // the masking's handle, kept in `Systeme`
    std::shared_ptr<OuvertureExterne> ouverture;
    std::shared_ptr<VuesApplication> vues;              // null in a core without a window
};

void preparer_plugins_appareil(Noyau& noyau, const Bureau& bureau);

}  // namespace tarvik::app
