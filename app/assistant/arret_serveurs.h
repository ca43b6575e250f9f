// Stopping the assistant's language-model servers before an installation
// replaces the models or the server's program.
#pragma once

#include "app/assistant/etat_assistant.h"

namespace tarvik::app {

// Takes the running servers out of the state under its lock and ends them;
// nothing happens when none runs. Their owner starts them again when next needed.
void arreter_serveur_modele(EtatAssistant& etat);

}  // namespace tarvik::app
