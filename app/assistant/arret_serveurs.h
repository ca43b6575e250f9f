// Stopping the assistant: its engine leaves the state and its
// language-model servers end (before an installation replaces the models,
// at the exit, before the personal data are erased, on request).
#pragma once

#include "app/assistant/etat_assistant.h"

namespace tarvik::app {

// Ends a running writing aid or answer at its next streamed piece or
// message (a question waiting for the engine too) and waits for it, then
// takes the engine out of the state and drops it,
// which kills its servers and removes their pid files. Nothing happens
// when none is loaded; the next question starts them again.
void arreter_serveur_modele(EtatAssistant& etat);

}  // namespace tarvik::app
