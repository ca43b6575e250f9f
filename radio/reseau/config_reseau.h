// Where the household network's services listen and send: one address to
// bind, their ports and the destinations of their broadcasts. The program
// runs with the defaults (every IPv4 address, the fixed ports, the limited
// broadcast address); tests give each device an address of its own, ports
// the system chooses, and unicast destinations or none at all, so that no
// test broadcasts on the host's network.
#pragma once

#include <cstdint>
#include <vector>

#include "radio/reseau/sockets.h"

namespace tarvik::radio::reseau {

struct ConfigReseau {
    // The IP every service binds (port 0 here: each service's own port).
    AdresseSocket liaison = *AdresseSocket::lire("0.0.0.0");
    std::uint16_t port_wifi = reseau::port_wifi;
    std::uint16_t port_transferts = reseau::port_transferts;
    std::uint16_t port_liaison = reseau::port_liaison;
    std::uint16_t port_annonces_foyer = reseau::port_foyer;  // UDP
    std::uint16_t port_sessions_foyer = reseau::port_foyer;  // TCP
    // Where announcements go; a destination of port 0 takes the service's
    // port. Empty: announcements go nowhere.
    std::vector<AdresseSocket> destinations{*AdresseSocket::lire("255.255.255.255")};
    // The household sync compares logs by ranges with the peers that
    // announce it; off, it speaks only the whole-log summary, as earlier
    // versions do.
    bool synchro_par_plages = true;
};

// The bind address of a service on `port`.
inline AdresseSocket adresse_service(const ConfigReseau& config, std::uint16_t port) {
    return config.liaison.avec_port(port);
}

// The destinations of a service whose peers listen on `port`.
inline std::vector<AdresseSocket> destinations_service(const ConfigReseau& config, std::uint16_t port) {
    std::vector<AdresseSocket> liste;
    for (const auto& d : config.destinations) liste.push_back(d.port() == 0 ? d.avec_port(port) : d);
    return liste;
}

// For tests on the host: 127.0.0.1, ports the system chooses, sending nowhere.
inline ConfigReseau config_reseau_essai() {
    ConfigReseau c;
    c.liaison = *AdresseSocket::lire("127.0.0.1");
    c.port_wifi = c.port_transferts = c.port_liaison = c.port_annonces_foyer = c.port_sessions_foyer = 0;
    c.destinations.clear();
    return c;
}

}  // namespace tarvik::radio::reseau
