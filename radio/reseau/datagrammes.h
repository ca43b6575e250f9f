// Draining a non-blocking UDP socket once per turn, shared by the three
// UDP services of the household network (sync announcements, the Wi-Fi
// group link, pairing): everything waiting, with each sender, never
// blocking, and never more than one turn's worth.
#pragma once

#include <cstddef>
#include <vector>

#include "radio/primitives.h"
#include "radio/reseau/sockets.h"

namespace tarvik::radio::reseau {

// Larger than any datagram of the household protocols; a longer one is cut.
inline constexpr std::size_t taille_datagramme_recu = 2048;
// A flood waits for the next turns instead of holding this one.
inline constexpr std::size_t datagrammes_max_par_tour = 256;

struct Datagramme {
    Octets octets;
    AdresseSocket source;
};

// The datagrams waiting on `fd`, in the order received, at most
// datagrams_max_par_tour. Nothing waiting, a time-out or an interruption
// end the call; a connection-reset report is skipped. Any other failure
// drops what this call read and throws the system's error, as does a
// sender that is neither IPv4 nor IPv6 ("invalid argument").
std::vector<Datagramme> recevoir_datagramme(int fd);

}  // namespace tarvik::radio::reseau
