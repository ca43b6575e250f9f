// The GPS receiver on a serial port: one reader thread at most, which opens
// the port (raw, 8N1, no flow control), finds the line speed by trying 9600
// and 4800 baud in turn, and turns the receiver's GGA and RMC sentences
// into the GPS fix of Localisation, with a one-sentence error for the
// interface when the port cannot be opened, stays silent or goes away.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "app/carte/position.h"

namespace tarvik::app {

// Starts the reader on `port` (trimmed), or stops it when the port is
// empty. A reader already running on that port is left alone; on another
// port it is stopped and awaited, and the GPS fix and error are cleared.
void lancer_lecture_gps(Localisation& localisation, std::string_view port);

// Takes the reader out of its slot, raises its stop flag and awaits it
// (the exit clean-up). The port, fix and error stay as they are.
void arreter_lecture_gps(Localisation& localisation);

// True while a reader is in the slot and its thread has not ended.
bool gps_actif(Localisation& localisation);

// The reader thread's body; returns once `arret` is seen raised.
void lire_gps_nmea(const std::string& port, std::shared_ptr<PositionsConnues> positions,
                   std::shared_ptr<std::atomic<bool>> arret);

// The error sentences, French with their English twins. The system's
// description of a failure goes to the log, not into them: `numero` (an
// errno value) only chooses the reason told.
Erreur erreur_ouverture_gps(const std::string& port, int numero);
Erreur erreur_gps_debranche(const std::string& port);
Erreur erreur_gps_muet(const std::string& port);

}  // namespace tarvik::app
