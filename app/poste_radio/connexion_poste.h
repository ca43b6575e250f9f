// Starting and stopping the radio station's thread, the kept-connected
// marker that brings it back at the next start of the program, and handing
// a message to the running station with its delivery followed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/poste_radio/etat_radio.h"
#include "radio/messages.h"

namespace tarvik::app {

class Etats;
class PontInterface;

// Blocks until the station has reported its start or its failure; the
// failure's sentence is returned. A stop asked meanwhile ends the start at
// once with "Le poste radio s'est arrêté au démarrage.".
std::optional<std::string> connecter_poste_radio(const Etats& etats, std::shared_ptr<PontInterface> pont);
// Returns once the station's thread has ended (none running: at once).
void arreter_poste_radio(EtatRadio& etat);
// The kept-connected flag and its marker file; file errors are ignored.
void poste_maintenu(EtatRadio& etat, bool oui);
// Whether a station runs (its thread has not ended); the slot lock is taken.
bool poste_en_marche(EtatRadio& etat);

// Records the message, hands it to the running station to follow its
// delivery and saves the station files. Throws the refusal sentence.
void confier_message_poste(EtatRadio& etat, std::uint32_t destination, const radio::MessageAir& message);

// At start-up, on a thread of its own: 2 s, then, while the flag stays on
// and no station runs, connects once the vault's key is loaded; after a
// failure waits 15 s (the first four) or 30 s; while locked, 2 s then 3 s.
// `cle_chargee` says whether personal data is open.
void reprendre_poste_au_demarrage(const Etats& etats, std::shared_ptr<PontInterface> pont,
                                  std::function<bool()> cle_chargee);

}  // namespace tarvik::app
