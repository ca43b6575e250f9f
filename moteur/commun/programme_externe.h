// Runs an external program on bytes of ours: the bytes go to its standard
// input, its standard output comes back, and a program that does not end
// in time is killed with everything it started, so that a hostile input
// cannot hold a caller (and the locks it holds) for ever.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

struct SortieProgramme {
    bool expire = false;     // killed at the deadline; `statut` then means nothing
    bool trop_long = false;  // killed for writing more than allowed on either stream; `sortie` holds the allowed part
    int statut = -1;         // the exit code, or -1 when a signal ended it
    int signal = 0;          // the signal that ended it, 0 when it exited
    std::string sortie;      // what it wrote on its standard output
    std::string erreurs;     // the end of its standard error, when kept (LimitesProgramme::erreurs_max)
};

// What the program may use. A program that parses outside bytes gets all
// four, so that a hostile input can neither hold the caller nor exhaust
// the machine.
struct LimitesProgramme {
    std::chrono::milliseconds delai{std::chrono::seconds(120)};  // wall clock, from the start
    std::optional<std::uint64_t> memoire_octets;                 // RLIMIT_AS
    std::optional<std::uint32_t> cpu_secondes;                   // RLIMIT_CPU (SIGXCPU, then SIGKILL)
    // Bytes it may write on its standard output, and on its standard
    // error when that is kept: each stream counts on its own.
    std::optional<std::size_t> sortie_max;
    // Standard error kept, its last `erreurs_max` bytes, instead of going
    // nowhere: for programs whose failure is told there.
    std::optional<std::size_t> erreurs_max;
};

// Starts `programme` (looked up on the search path when it holds no "/")
// with `arguments`, in a process group of its own, its standard error
// going nowhere unless kept. A program that cannot be started throws an Erreur of the
// system's own text for the failure. The deadline counts from
// the start; when it passes, the group is killed and the child reaped.
// Once the program has ended, whatever it left running in its group is
// killed too, so that nothing it started outlives the call or holds its
// pipes open.
SortieProgramme executer_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                   std::span<const std::uint8_t> entree, std::chrono::milliseconds delai);
// The same under `limites`; the resource limits are set in the child
// before the program starts, and hold for whatever it starts in turn.
SortieProgramme executer_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                   std::span<const std::uint8_t> entree, const LimitesProgramme& limites);

}  // namespace tarvik
