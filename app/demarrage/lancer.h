// The application's run entry: settles the data folders, starts the
// crash-report client, then hands over to the shell's event loop.
#pragma once

namespace tarvik::app {

// Never returns: the process ends from inside the event loop, or at once
// with statut_deja_ouvert when another process has the data root.
[[noreturn]] void lancer_application(int argc, char** argv);

inline constexpr int statut_deja_ouvert = 3;

}  // namespace tarvik::app
