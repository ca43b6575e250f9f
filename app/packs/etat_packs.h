// EtatPacks: the pack download in progress (one at a time) and its stop request.
#pragma once

#include <atomic>

namespace tarvik::app {

struct EtatPacks {
    // Set to stop the running download; it keeps its partial files to resume later.
    std::atomic<bool> arret{false};
};

}  // namespace tarvik::app
