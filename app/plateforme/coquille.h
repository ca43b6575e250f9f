// The desktop shell: one window and its event loop.
#pragma once

#include "app/demarrage/racine.h"

namespace tarvik::app {

// Runs the window event loop until the application ends; returns the exit status.
int executer_coquille(int argc, char** argv, Emplacements emplacements);

}  // namespace tarvik::app
