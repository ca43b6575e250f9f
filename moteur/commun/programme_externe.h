// Runs an external program on bytes of ours: the bytes go to its standard
// input, its standard output comes back, and a program that does not end
// in time is killed with everything it started, so that a hostile input
// cannot hold a caller (and the locks it holds) for ever.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

struct SortieProgramme {
    bool expire = false;  // killed at the deadline; `statut` then means nothing
    int statut = -1;      // the exit code, or -1 when a signal ended it
    std::string sortie;   // what it wrote on its standard output
};

// Starts `programme` (looked up on the search path when it holds no "/")
// with `arguments`, in a process group of its own, its standard error
// going nowhere. A program that cannot be started throws an Erreur of the
// system's own text for the failure. The deadline counts from
// the start; when it passes, the group is killed and the child reaped.
SortieProgramme executer_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                   std::span<const std::uint8_t> entree, std::chrono::milliseconds delai);

}  // namespace tarvik
