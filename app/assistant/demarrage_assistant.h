// Starting the assistant's engine: the library index with its vectors, the
// language-model servers of the device's tier, the medicine files and the
// Wikipedia archives; and the readiness test every user of the engine
// runs first.
#pragma once

#include "app/assistant/etat_assistant.h"
#include "moteur/assistant/moteur_assistant.h"
#include "moteur/assistant/reponse.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::app {

// Builds a new engine for the household's country (its texts in French for
// France, in English otherwise). The caller holds `moteur_verrou` and puts
// the engine in the state (`installer_moteur`). Fails at the first missing
// piece: no index or no vector, no search model, a server that does not
// start; the servers started by then stop as the partial engine goes.
assistant::MoteurAssistant demarrer_assistant(EtatAssistant& etat, foyer::Territoire pays);

// Under `moteur_verrou`, held by the caller: the loaded engine when all its
// servers live; otherwise (none loaded, or one child ended, which drops
// the whole engine) "chargement" to `envoi`, then a fresh engine, put in
// the state. A failed start is thrown and leaves the slot empty.
assistant::MoteurAssistant& moteur_pret(EtatAssistant& etat, foyer::Territoire pays, const assistant::EnvoiMessage& envoi);

}  // namespace tarvik::app
