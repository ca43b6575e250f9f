// Cuts encoded messages into radio payloads.
#include "radio/fragments.h"

#include "moteur/commun/erreur.h"

#include <algorithm>
#include <string>

namespace tarvik::radio {

Octets entete_morceau(std::uint16_t id, std::uint8_t index, std::uint8_t nombre,
                      std::span<const std::uint8_t> tranche) {
    Octets charge{version_format_radio, 0x01, static_cast<std::uint8_t>(id >> 8),
                  static_cast<std::uint8_t>(id & 0xFF), index, nombre};
    charge.insert(charge.end(), tranche.begin(), tranche.end());
    return charge;
}

std::vector<Octets> fragmenter_message(std::span<const std::uint8_t> message, std::uint16_t id) {
    if (message.size() < longueur_decoupage) {
        Octets charge{version_format_radio, 0x00};
        charge.insert(charge.end(), message.begin(), message.end());
        return {std::move(charge)};
    }
    const std::size_t nombre = (message.size() + octets_par_morceau - 1) / octets_par_morceau;
    if (message.size() > longueur_message_max) {
        throw Erreur("message de " + std::to_string(message.size()) + " octets trop long pour la radio (" +
                     std::to_string(nombre) + " morceaux)");
    }
    std::vector<Octets> charges;
    charges.reserve(nombre);
    for (std::size_t i = 0; i < nombre; ++i) {
        const std::size_t debut = i * octets_par_morceau;
        const std::size_t taille = std::min(octets_par_morceau, message.size() - debut);
        charges.push_back(entete_morceau(id, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(nombre),
                                         message.subspan(debut, taille)));
    }
    return charges;
}

}  // namespace tarvik::radio
