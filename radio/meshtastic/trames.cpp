/*
 * Wraps outgoing payloads in a four-byte header and recovers incoming ones from a buffer that may
 * hold log text and partial frames. The caller appends each read to the same buffer and calls
 * couper_trames again, which leaves there only what may still become a frame.
 */
#include "radio/meshtastic/trames.h"

#include "moteur/commun/erreur.h"

#include <string>

namespace tarvik::radio::meshtastic {

void ecrire_trame_module(FluxModule& flux, std::span<const std::uint8_t> charge) {
    if (charge.size() > longueur_trame_max)
        throw Erreur("message de " + std::to_string(charge.size()) + " octets, au-delà des " +
                     std::to_string(longueur_trame_max) + " octets admis");
    // Built in one buffer so that header and payload go out in a single `ecrire`.
    Octets trame(4 + charge.size());
    PlumeOctets plume(trame.data());
    plume.octet(debut_trame_1);
    plume.octet(debut_trame_2);
    // High byte first: 300 is sent as 0x01 0x2C.
    plume.octet(static_cast<std::uint8_t>(charge.size() >> 8));
    plume.octet(static_cast<std::uint8_t>(charge.size() & 0xFF));
    plume.octets(charge);
    flux.ecrire(trame);
    flux.vider();
}

std::vector<Octets> couper_trames(Octets& tampon) {
    std::vector<Octets> charges;
    std::size_t debut = 0;  // everything before it is consumed
    while (tampon.size() - debut >= 2) {
        std::size_t paire = debut;
        while (paire + 1 < tampon.size() && !(tampon[paire] == debut_trame_1 && tampon[paire + 1] == debut_trame_2))
            ++paire;
        if (paire + 1 >= tampon.size()) {
            // No pair: keep only a last 0x94, the first half of one.
            debut = tampon.back() == debut_trame_1 ? tampon.size() - 1 : tampon.size();
            break;
        }
        debut = paire;
        // The start pair stays at the front of the buffer until its length arrives; the same holds
        // below for an unfinished payload.
        if (tampon.size() - debut < 4) break;
        const std::size_t longueur = std::size_t{tampon[debut + 2]} << 8 | tampon[debut + 3];
        if (longueur > longueur_trame_max) {
            debut += 2;
            continue;
        }
        if (tampon.size() - debut - 4 < longueur) break;
        const auto charge = tampon.begin() + static_cast<std::ptrdiff_t>(debut + 4);
        charges.emplace_back(charge, charge + static_cast<std::ptrdiff_t>(longueur));
        debut += 4 + longueur;
    }
    // Erased once, after the payloads have been copied out, so the offsets above stay valid
    // throughout the loop.
    tampon.erase(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(debut));
    return charges;
}

}  // namespace tarvik::radio::meshtastic
