// What a station has to send and when it may: the outgoing queue with its
// kind ranks, the hourly airtime ring that keeps the channel within its
// legal share, and the received numbered messages still to acknowledge.
#pragma once

#include "radio/messages.h"
#include "radio/temps_antenne.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace tarvik::radio {

inline constexpr std::uint32_t noeud_tous = 0xFFFFFFFF;
inline constexpr std::uint64_t expiration_envoi_ms = 21'600'000;
inline constexpr std::uint64_t fenetre_antenne_ms = 3'600'000;

struct EntreeEnvoi {
    MessageAir message;
    std::uint64_t le_ms = 0;                // when it was queued
    std::uint32_t destination = noeud_tous;
};

// Entries in queue order.
struct FileEnvoi {
    std::vector<EntreeEnvoi> entrees;
    std::uint64_t expiration_ms = expiration_envoi_ms;
};

// Higher goes first: SOS 110, status 100, questions and answers 80, texts
// and shared objects 70, positions, call signs and receipts 10.
int rang_envoi(const MessageAir& message);

// The index of the entry to send now, or none. Entries other than an SOS
// queued `expiration_ms` or more ago are dropped first. Highest rank first,
// then the earliest queued, then the first in queue order.
std::optional<std::size_t> prochain_envoi(FileEnvoi& file, std::uint64_t maintenant_ms);

// Queues `message` at `maintenant_ms`; a position first takes the place of
// every position still queued for the same destination.
void remplacer_envoi(FileEnvoi& file, std::uint32_t destination, MessageAir message, std::uint64_t maintenant_ms);

struct Emission {
    std::uint64_t le_ms = 0;
    double temps_ms = 0;
};

// One station's transmissions of the last hour, oldest first.
struct BudgetAntenne {
    std::deque<Emission> emissions;
    double fraction = 0.1;  // of the window the rules allow
    std::uint64_t fenetre_ms = fenetre_antenne_ms;
    double reserve = 0.25;  // of the allowance, kept for priority traffic
};

// 20 % of the hour under the United States rules, 10 % otherwise.
BudgetAntenne budget_antenne(bool etats_unis);

// Whether a transmission of `temps_ms` may start now. Transmissions a window
// old or older leave the ring; the new one is not recorded.
bool peut_emettre(BudgetAntenne& budget, bool prioritaire, std::uint64_t maintenant_ms, double temps_ms);

// The time on air of all the message's radio payloads (split with id 0).
// Throws the splitting Erreur for a message too long for the radio.
double temps_emission(const MessageAir& message, const ParametresLora& parametres);

// How many ordinary transmissions of `temps_ms` one hour allows. Throws
// Erreur for a time that is not a positive number.
std::uint64_t budget_emission_horaire(bool etats_unis, double temps_ms);

// Received numbered messages to acknowledge, per sender in ascending order.
struct AccusesEnAttente {
    std::map<std::uint32_t, std::vector<std::uint16_t>> numeros;
    std::optional<std::uint64_t> echeance_ms;  // when the next receipt is due
    std::uint64_t alea = 0x9E3779B97F4A7C15ULL;  // xorshift64 state, never 0
};

// Marsaglia's xorshift64 (13, 7, 17): advances `etat` and returns it.
std::uint64_t xorshift64(std::uint64_t& etat);

// Records message `numero` from `emetteur` once, and when no receipt is due
// yet sets one 20 to 90 s from now; a receipt already due keeps its time.
void marquer_message_vu(AccusesEnAttente& accuses, std::uint32_t emetteur, std::uint16_t numero,
                        std::uint64_t maintenant_ms);

}  // namespace tarvik::radio
