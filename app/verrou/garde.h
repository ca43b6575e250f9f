// The lock in the core: while the session is closed (a lock code is set and
// has not been given), only the lock screen's commands run; every other
// command from the interface is refused. Background services are not
// commands and keep running.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/verrou/verrou.h"

namespace tarvik::app {

// The commands the lock screen needs.
bool permise_verrouille(std::string_view commande);

// The refusal for `commande` now, or nothing when it may run.
std::optional<std::string> refus_verrouille(Verrou& verrou, std::string_view commande);

// Closes the session (the window stayed hidden longer than the device's
// background-lock delay): the next commands need the code again.
void fermer_session(Verrou& verrou);

}  // namespace tarvik::app
