// Cuts encoded messages into radio payloads.
#include "radio/fragments.h"

#include "moteur/commun/erreur.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace tarvik::radio {

Octets entete_morceau(std::uint16_t id, std::uint8_t index, std::uint8_t nombre,
                      std::span<const std::uint8_t> tranche) {
    // Id 0x1234 is written as 12 34. The six bytes here must match the offsets that
    // reassembler_morceau reads.
    Octets charge{version_format_radio, 0x01, static_cast<std::uint8_t>(id >> 8),
                  static_cast<std::uint8_t>(id & 0xFF), index, nombre};
    charge.insert(charge.end(), tranche.begin(), tranche.end());
    return charge;
}

std::vector<Octets> fragmenter_message(std::span<const std::uint8_t> message, std::uint16_t id) {
    // A 231-byte message goes whole in a 233-byte payload, and a full part is 6 + 227, also 233.
    // At 232 bytes the message becomes two parts, of 227 and 5 bytes.
    if (message.size() < longueur_decoupage) {
        Octets charge{version_format_radio, 0x00};
        charge.insert(charge.end(), message.begin(), message.end());
        return {std::move(charge)};
    }
    // Division rounded up: 232 bytes give (232 + 226) / 227 = 2. It precedes the length check
    // because the error sentence quotes the count.
    const std::size_t nombre = (message.size() + octets_par_morceau - 1) / octets_par_morceau;
    // Past this check the count is at most 32, so the casts to one byte below lose nothing.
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

namespace {

std::size_t octets_partiel(const MessagePartiel& partiel) {
    std::size_t n = 0;
    for (const auto& m : partiel.morceaux)
        if (m) n += m->size();
    return n;
}

using Partiels = decltype(EtatReassemblage::partiels);

void oublier_partiel(EtatReassemblage& etat, Partiels::iterator it) {
    // The bytes are subtracted while the entry still exists. Removing a partial message by another
    // route would leave the total too high and cause needless evictions.
    etat.octets -= octets_partiel(it->second);
    etat.partiels.erase(it);
}

// The oldest partial message, of `emetteur` alone when given.
Partiels::iterator plus_ancien(Partiels& partiels, std::optional<std::uint32_t> emetteur) {
    // An empty range returns its end, which must not be passed to oublier_partiel; callers make
    // sure that at least one candidate exists.
    auto debut = partiels.begin(), fin = partiels.end();
    if (emetteur) {
        debut = partiels.lower_bound({*emetteur, 0});
        fin = partiels.upper_bound({*emetteur, 0xFFFF});
    }
    // Age is judged by creation rank and not by arrival time, so a clock change does not alter the
    // order.
    return std::min_element(debut, fin, [](const auto& a, const auto& b) { return a.second.rang < b.second.rang; });
}

// Room for one more partial message of `emetteur` and `octets` more bytes.
void faire_place(EtatReassemblage& etat, std::uint32_t emetteur, std::size_t octets) {
    // Counted afresh on each turn, as every removal changes it. The sender's own messages go
    // first, so one busy sender is limited before others lose anything.
    const auto du_meme = [&] {
        return static_cast<std::size_t>(std::distance(etat.partiels.lower_bound({emetteur, 0}),
                                                      etat.partiels.upper_bound({emetteur, 0xFFFF})));
    };
    while (du_meme() >= partiels_par_emetteur_max) oublier_partiel(etat, plus_ancien(etat.partiels, emetteur));
    // The empty test ends the loop when there is nothing left to drop, before the search for the
    // oldest.
    while (!etat.partiels.empty() &&
           (etat.partiels.size() >= partiels_max || etat.octets + octets > octets_partiels_max))
        oublier_partiel(etat, plus_ancien(etat.partiels, std::nullopt));
}

}  // namespace

std::optional<Octets> reassembler_morceau(EtatReassemblage& etat, std::uint32_t emetteur,
                                          std::span<const std::uint8_t> charge, std::uint64_t maintenant_ms) {
    // A clock that went back makes nothing older.
    for (auto it = etat.partiels.begin(); it != etat.partiels.end();) {
        const std::uint64_t arrivee = it->second.arrivee_ms;
        // Taken before the removal, which invalidates only the erased iterator.
        const auto suivant = std::next(it);
        if ((maintenant_ms > arrivee ? maintenant_ms - arrivee : 0) >= etat.expiration_ms) oublier_partiel(etat, it);
        it = suivant;
    }
    // Guards the reads of charge[0] and charge[1]. A single byte of another version goes on to the
    // version error instead.
    if (charge.empty() || (charge.size() == 1 && charge[0] == version_format_radio))
        throw Erreur("charge radio invalide");
    if (charge[0] != version_format_radio)
        throw Erreur("format radio version " + std::to_string(charge[0]) + " non pris en charge");
    // No sender makes a longer payload: one would let parts join into a
    // message too long to have been split.
    if (charge.size() > longueur_charge_max) throw Erreur("charge radio invalide");
    // A whole message touches no partial state; a payload of just the two header bytes gives an
    // empty message.
    if (charge[1] == 0x00) return Octets(charge.begin() + entete_entier, charge.end());
    if (charge[1] != 0x01 || charge.size() < entete_morceau_octets) throw Erreur("charge radio invalide");

    const auto id = static_cast<std::uint16_t>(charge[2] << 8 | charge[3]);
    const std::uint8_t index = charge[4], nombre = charge[5];
    // Keeps the slot access below in range: with a count of 2, only indexes 0 and 1 pass.
    if (nombre == 0 || nombre > morceaux_max || index >= nombre)
        throw Erreur("morceau " + std::to_string(index) + "/" + std::to_string(nombre) + " invalide");

    const auto cle = std::make_pair(emetteur, id);
    auto it = etat.partiels.find(cle);
    // The slot count was fixed by the first part received. A larger count here could carry an
    // index past the end of that vector.
    if (it != etat.partiels.end() && it->second.morceaux.size() != nombre)
        throw Erreur("nombre de morceaux incohérent");
    const std::size_t taille = charge.size() - entete_morceau_octets;
    // Room is made before the insertion, so the new partial message cannot be chosen for removal.
    // A part for a known message skips this and relies on the byte check after storing.
    if (it == etat.partiels.end()) {
        faire_place(etat, emetteur, taille);
        it = etat.partiels
                 .emplace(cle, MessagePartiel{std::vector<std::optional<Octets>>(nombre), maintenant_ms,
                                              etat.prochain_rang++})
                 .first;
    }

    MessagePartiel& partiel = it->second;
    auto& case_morceau = partiel.morceaux[index];
    // A repeated part replaces the earlier one, so the old size leaves the total first: 227 bytes
    // replaced by 100 lower it by 127.
    etat.octets -= case_morceau ? case_morceau->size() : 0;
    case_morceau = Octets(charge.begin() + entete_morceau_octets, charge.end());
    etat.octets += taille;
    // Parts that fill older partial messages push them out too.
    while (etat.octets > octets_partiels_max && etat.partiels.size() > 1) {
        auto ancien = plus_ancien(etat.partiels, std::nullopt);
        // The message being filled must survive, since partiel and it are used below. Its rank is
        // treated as the greatest, so the next oldest is picked; the loop condition guarantees
        // that there is another.
        if (ancien == it) ancien = std::min_element(etat.partiels.begin(), etat.partiels.end(), [&](const auto& a, const auto& b) {
            return (&a == &*it ? UINT64_MAX : a.second.rang) < (&b == &*it ? UINT64_MAX : b.second.rang);
        });
        oublier_partiel(etat, ancien);
    }
    // A slot counts as received once it holds a value, even an empty one, so a part with no bytes
    // after its header does not block completion.
    if (std::any_of(partiel.morceaux.begin(), partiel.morceaux.end(), [](const auto& m) { return !m; }))
        return std::nullopt;
    Octets message;
    // Joined by index, so the order in which the parts arrived does not matter.
    for (const auto& m : partiel.morceaux) message.insert(message.end(), m->begin(), m->end());
    // Dropped only after the copy, because partiel refers into the map; this also gives its bytes
    // back to the total.
    oublier_partiel(etat, it);
    return message;
}

}  // namespace tarvik::radio
