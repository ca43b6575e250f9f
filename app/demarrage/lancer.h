// The application's run entry: settles the data folders, starts the
// crash-report client, then hands over to the shell's event loop.
#pragma once

namespace tarvik::app {

// Never returns: the process ends from inside the event loop.
[[noreturn]] void lancer_application(int argc, char** argv);

}  // namespace tarvik::app
