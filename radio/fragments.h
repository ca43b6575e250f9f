// The radio payloads a sender makes from one encoded message: the whole
// message behind a 2-byte header when it fits in one LoRa packet, else
// numbered parts behind a 6-byte header that the receiver joins again.
#pragma once

#include "radio/messages.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tarvik::radio {

inline constexpr std::uint8_t version_format_radio = 1;
// Messages shorter than this go whole; from this length on they are split.
inline constexpr std::size_t longueur_decoupage = 232;
inline constexpr std::size_t octets_par_morceau = 227;
inline constexpr std::size_t morceaux_max = 32;
// The longest message the radio takes: every part full.
inline constexpr std::size_t longueur_message_max = morceaux_max * octets_par_morceau;
inline constexpr std::size_t entete_entier = 2;
inline constexpr std::size_t entete_morceau_octets = 6;

// One part payload: 0x01 0x01, the id big-endian, the index, the count,
// then the slice.
Octets entete_morceau(std::uint16_t id, std::uint8_t index, std::uint8_t nombre,
                      std::span<const std::uint8_t> tranche);

// The payloads of `message` in sending order. Throws Erreur "message de {n}
// octets trop long pour la radio ({k} morceaux)" past longueur_message_max.
std::vector<Octets> fragmenter_message(std::span<const std::uint8_t> message, std::uint16_t id);

// The largest payload a sender makes: a 231-byte message whole, or a full part.
inline constexpr std::size_t longueur_charge_max = entete_entier + longueur_decoupage - 1;
inline constexpr std::uint64_t expiration_reassemblage_ms = 600'000;
// A sender sends one message at a time and a few retries: more than this
// many of its messages half-received means parts were lost or forged.
inline constexpr std::size_t partiels_par_emetteur_max = 16;
inline constexpr std::size_t partiels_max = 256;
// Bytes held across all partial messages (about 64 full-length messages).
inline constexpr std::size_t octets_partiels_max = 64 * longueur_message_max;

// A message of which some parts have arrived.
struct MessagePartiel {
    std::vector<std::optional<Octets>> morceaux;  // one slot per part, by index
    std::uint64_t arrivee_ms = 0;                 // when its first part came
    std::uint64_t rang = 0;                       // order of creation, to drop the oldest
};

// The receiver's partial messages, keyed by (sender node, message id).
struct EtatReassemblage {
    std::map<std::pair<std::uint32_t, std::uint16_t>, MessagePartiel> partiels;
    std::uint64_t expiration_ms = expiration_reassemblage_ms;
    std::size_t octets = 0;     // held in all the slots
    std::uint64_t prochain_rang = 0;
};

// Takes one payload from `emetteur`: the whole message once its last part
// is in (possibly empty), nothing while parts are missing. Partial messages
// `expiration_ms` old or older are dropped first, at each reception only.
// Throws Erreur "charge radio invalide", "format radio version {v} non pris
// en charge", "morceau {i}/{n} invalide" or "nombre de morceaux incohérent";
// past the expiry, a refused payload changes no partial message. A new
// partial message past partiels_par_emetteur_max for its sender, past
// partiels_max in all or past octets_partiels_max bytes drops the oldest
// ones (its sender's first). Payloads
// longer than longueur_charge_max are refused, so no message comes out
// longer than longueur_message_max.
std::optional<Octets> reassembler_morceau(EtatReassemblage& etat, std::uint32_t emetteur,
                                          std::span<const std::uint8_t> charge, std::uint64_t maintenant_ms);

}  // namespace tarvik::radio
