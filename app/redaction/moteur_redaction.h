// How the writing aids reach the local model: the household's territory
// (their language), the assistant's engine started when none is loaded and
// replaced as a whole when one of its servers died, one streamed generation
// at a time under the engine lock, and the previews sent on the command's
// channel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/assistant/etat_assistant.h"
#include "app/commandes/registre.h"
#include "app/interface/pont.h"
#include "moteur/assistant/moteur_assistant.h"
#include "moteur/foyer/reglages.h"
#include "moteur/redaction/redaction.h"

namespace tarvik::app {

// The household setting `territoire`; France on any failure.
foyer::Territoire territoire_des_aides(const ContexteCommande& c);

// Starts the assistant's engine, its texts in the territory's language.
using Demarreur = std::function<assistant::MoteurAssistant(EtatAssistant& etat, foyer::Territoire territoire)>;

// The raw streamed text, `au_fil` getting the whole text at each piece.
// Fails before any start when no writing model fits the device, and with
// "Rédaction arrêtée à la demande." at the next piece once a stop is asked
// (arreter_serveur_modele); notes the time of use only after a completed
// stream.
std::string moteur_redaction(EtatAssistant& etat, foyer::Territoire territoire,
                             const std::vector<redaction::MessageDiscussion>& messages, std::uint32_t budget,
                             const assistant::AuFil& au_fil, const Demarreur& demarrer);

// moteur_redaction as the aids call it; the real start unless told otherwise.
redaction::Generation generation_assistant(EtatAssistant& etat, foyer::Territoire territoire, Demarreur demarrer = {});

// Each preview as a JSON string on the channel; one that cannot be delivered is dropped.
redaction::Apercu apercu_sur_canal(Canal canal);

}  // namespace tarvik::app
