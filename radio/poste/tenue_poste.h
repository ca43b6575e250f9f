// The station's bookkeeping over its records: contacts by node, the
// messages it logs, the group receipts it collects, the shared objects it
// offers, and what both media (radio and household Wi-Fi) share to tell a
// repeated message from a new one. The caller holds the status lock.
#pragma once

#include "radio/file_envoi.h"
#include "radio/messages.h"
#include "radio/poste/enregistrements.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::radio::poste {

inline constexpr std::uint64_t duree_doublons_ms = 600'000;

// Why a message other than an SOS or a status is not sent by a licensed module.
inline constexpr const char* message_radioamateur_non_emis =
    "Module en mode radioamateur : message non envoyé par radio, le canal y est en clair. Seuls les SOS et les "
    "statuts partent.";

// Bounds on what the station keeps of the stations it hears, so that forged
// nodes cannot grow its memory and files without end. A household radio net
// hears tens of stations, a busy city mesh a few hundred.
inline constexpr std::size_t contacts_max = 500;
// Per conversation (the whole group, or one other station), then in all;
// the oldest messages go first.
inline constexpr std::size_t messages_par_conversation_max = 2'000;
inline constexpr std::size_t messages_max = 10'000;

// The node's contact; a missing one is made with only its node and the
// default call sign "!" and the node in eight lower-case hexadecimal digits.
// Making one past contacts_max drops the contact heard longest ago, but
// never the station's own nodes nor a household terminal.
Contact& contact_du_noeud(StatutPoste& statut, std::uint32_t noeud);

// Drops what lies past the bounds above: the contacts heard longest ago,
// the oldest messages of each conversation, then the oldest of all.
void borner_statut_poste(StatutPoste& statut);

// The label of a status code 1 to 10 ("Tout va bien" … "Restez sur place");
// another code (the codec refuses them) gives "statut inconnu : {code}".
std::string libelle_statut(std::uint8_t code);

// Logs `message` as a new record in state `etat` and answers a copy; none
// for the kinds that are not logged (only statuses, SOS, texts, questions
// and answers are). Its id is the larger of the last id + 1 and `maintenant_ms`.
std::optional<MessageRadio> consigner_message_poste(StatutPoste& statut, std::uint32_t de, std::uint32_t vers,
                                                     const MessageAir& message, const std::string& etat,
                                                     std::optional<float> snr, std::uint64_t maintenant_ms);

// For each entry naming `noeud` and each of its numbers: the latest own
// message to the whole group with that number gets `de` in `recu_par`,
// once. True when a record changed. Nothing while the own node is unknown.
bool noter_accuse_reception(std::vector<MessageRadio>& messages, std::uint32_t de, std::optional<std::uint32_t> noeud,
                            const AccuseReception& accuse);

inline constexpr std::size_t elements_recents_max = 20;

// The shared objects this station made (registry sender 0) that its store
// holds, newest (revision, author) first, at most 20.
std::vector<ObjetPartage> elements_locaux_recents(const StatutPoste& statut);
// The same, as messages.
std::vector<MessageAir> objets_propres_poste(const StatutPoste& statut);
// The stored shared objects whose registry entry still has to go out.
std::vector<MessageAir> objets_a_diffuser(const StatutPoste& statut);

// What both media have recently carried, to drop a message heard twice.
struct TableDoublons {
    struct Vu {
        bool par_wifi = false;
        std::uint64_t le_ms = 0;
    };
    std::unordered_map<std::uint64_t, Vu> vus;  // by empreinte_doublon
};

// SipHash-1-3 (keys 0) over the sender (4 bytes little-endian), the
// encoding's length (8 bytes little-endian) and the encoding.
std::uint64_t empreinte_doublon(std::uint32_t de, const MessageAir& message);

// True for a repeat: the same message from the same sender already heard
// over the other medium within duree_doublons_ms, or a group text whose
// sender, number and text match one already received and still listed.
// Otherwise the message is noted under this medium.
bool message_deja_recu(TableDoublons& table, const std::vector<MessageRadio>& messages, std::uint32_t de,
                       const MessageAir& message, bool par_wifi, std::uint64_t maintenant_ms);

// Once the receipt time set by marquer_message_vu has passed: every noted
// (sender, numbers) as group receipts of at most 8 senders and 32 numbers
// in all each (a sender's list may be split), the noted lists emptied and
// the batch disarmed. Before that, nothing; an empty batch is disarmed.
std::vector<MessageAir> accuses_groupe_dus(AccusesEnAttente& accuses, std::uint64_t maintenant_ms);

}  // namespace tarvik::radio::poste
