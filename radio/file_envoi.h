// What a station has to send and when it may: the outgoing queue with its
// kind ranks, the hourly airtime ring that keeps the channel within its
// legal share, and the received numbered messages still to acknowledge.
#pragma once

#include "radio/messages.h"
#include "radio/temps_antenne.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>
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

// Entries in queue order, with two indexes beside them so that picking the
// next one and dropping the expired ones cost a logarithm of the queue's
// length, not a walk over it: a station may hold thousands while the
// channel is busy.
class FileEnvoi {
    struct Place {
        EntreeEnvoi entree;
        int rang = 0;
    };

public:
    // Names one queued entry until it leaves the queue; later entries get
    // greater ones, so it is also the entry's place in queue order.
    using Repere = std::uint64_t;

    std::uint64_t expiration_ms = expiration_envoi_ms;

    // Queues at the end.
    void ajouter(EntreeEnvoi entree);
    // Takes the entry out of the queue.
    EntreeEnvoi retirer(Repere repere);
    const EntreeEnvoi& entree(Repere repere) const { return entrees_.at(repere).entree; }

    std::size_t size() const { return entrees_.size(); }
    bool empty() const { return entrees_.empty(); }

    // The entries in queue order.
    class Iterateur {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EntreeEnvoi;
        using difference_type = std::ptrdiff_t;
        using pointer = const EntreeEnvoi*;
        using reference = const EntreeEnvoi&;
        Iterateur() = default;
        reference operator*() const { return it_->second.entree; }
        pointer operator->() const { return &it_->second.entree; }
        Repere repere() const { return it_->first; }
        Iterateur& operator++() {
            ++it_;
            return *this;
        }
        Iterateur operator++(int) {
            Iterateur avant = *this;
            ++it_;
            return avant;
        }
        bool operator==(const Iterateur&) const = default;

    private:
        friend class FileEnvoi;
        explicit Iterateur(std::map<Repere, Place>::const_iterator it) : it_(it) {}
        std::map<Repere, Place>::const_iterator it_;
    };
    Iterateur begin() const { return Iterateur(entrees_.begin()); }
    Iterateur end() const { return Iterateur(entrees_.end()); }

private:
    friend std::optional<Repere> prochain_envoi(FileEnvoi& file, std::uint64_t maintenant_ms);
    friend void remplacer_envoi(FileEnvoi& file, std::uint32_t destination, MessageAir message,
                                std::uint64_t maintenant_ms);

    // Highest rank first, then the earliest queued, then the first in queue order.
    struct Choix {
        int rang;
        std::uint64_t le_ms;
        Repere repere;
        bool operator<(const Choix& autre) const {
            if (rang != autre.rang) return rang > autre.rang;
            if (le_ms != autre.le_ms) return le_ms < autre.le_ms;
            return repere < autre.repere;
        }
    };
    std::map<Repere, Place> entrees_;
    std::set<Choix> choix_;
    // Every entry but an SOS, oldest first: the expired ones are its head.
    std::set<std::pair<std::uint64_t, Repere>> par_age_;
    // The queued positions by destination, which a new one replaces.
    std::set<std::pair<std::uint32_t, Repere>> positions_;
    Repere suivant_ = 0;
};

// Higher goes first: SOS 110, status 100, questions and answers 80, texts
// and shared objects 70, positions, call signs and receipts 10.
int rang_envoi(const MessageAir& message);

// The entry to send now, or none; it stays queued until the caller takes it
// out. Entries other than an SOS queued `expiration_ms` or more ago are
// dropped first. Highest rank first, then the earliest queued, then the
// first in queue order.
std::optional<FileEnvoi::Repere> prochain_envoi(FileEnvoi& file, std::uint64_t maintenant_ms);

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
