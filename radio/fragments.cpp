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

std::optional<Octets> reassembler_morceau(EtatReassemblage& etat, std::uint32_t emetteur,
                                          std::span<const std::uint8_t> charge, std::uint64_t maintenant_ms) {
    // A clock that went back makes nothing older.
    std::erase_if(etat.partiels, [&](const auto& entree) {
        const std::uint64_t arrivee = entree.second.arrivee_ms;
        return (maintenant_ms > arrivee ? maintenant_ms - arrivee : 0) >= etat.expiration_ms;
    });
    if (charge.empty() || (charge.size() == 1 && charge[0] == version_format_radio))
        throw Erreur("charge radio invalide");
    if (charge[0] != version_format_radio)
        throw Erreur("format radio version " + std::to_string(charge[0]) + " non pris en charge");
    // No sender makes a longer payload: one would let parts join into a
    // message too long to have been split.
    if (charge.size() > longueur_charge_max) throw Erreur("charge radio invalide");
    if (charge[1] == 0x00) return Octets(charge.begin() + entete_entier, charge.end());
    if (charge[1] != 0x01 || charge.size() < entete_morceau_octets) throw Erreur("charge radio invalide");

    const auto id = static_cast<std::uint16_t>(charge[2] << 8 | charge[3]);
    const std::uint8_t index = charge[4], nombre = charge[5];
    if (nombre == 0 || nombre > morceaux_max || index >= nombre)
        throw Erreur("morceau " + std::to_string(index) + "/" + std::to_string(nombre) + " invalide");

    const auto cle = std::make_pair(emetteur, id);
    auto it = etat.partiels.find(cle);
    if (it != etat.partiels.end() && it->second.morceaux.size() != nombre)
        throw Erreur("nombre de morceaux incohérent");
    if (it == etat.partiels.end())
        it = etat.partiels.emplace(cle, MessagePartiel{std::vector<std::optional<Octets>>(nombre), maintenant_ms}).first;

    MessagePartiel& partiel = it->second;
    partiel.morceaux[index] = Octets(charge.begin() + entete_morceau_octets, charge.end());
    if (std::any_of(partiel.morceaux.begin(), partiel.morceaux.end(), [](const auto& m) { return !m; }))
        return std::nullopt;
    Octets message;
    for (const auto& m : partiel.morceaux) message.insert(message.end(), m->begin(), m->end());
    etat.partiels.erase(it);
    return message;
}

}  // namespace tarvik::radio
