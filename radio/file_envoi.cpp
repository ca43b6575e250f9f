// The outgoing queue, the airtime ring and the receipts to send.
#include "radio/file_envoi.h"

#include "radio/fragments.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/nombres.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace tarvik::radio {

namespace {

// Unsigned subtraction would wrap to a huge age if the clock went back, and everything would
// expire at once; such an entry counts as age 0 instead.
std::uint64_t age(std::uint64_t maintenant, std::uint64_t le) { return maintenant > le ? maintenant - le : 0; }

}  // namespace

int rang_envoi(const MessageAir& message) {
    switch (genre_message(message)) {
        case GenreMessage::sos: return 110;
        case GenreMessage::statut: return 100;
        case GenreMessage::question:
        case GenreMessage::reponse: return 80;
        case GenreMessage::texte:
        case GenreMessage::objet_partage:
        case GenreMessage::texte_direct:
        case GenreMessage::texte_groupe: return 70;
        case GenreMessage::position:
        case GenreMessage::indicatif:
        case GenreMessage::accuse_lecture:
        case GenreMessage::accuse_reception: return 10;
    }
    // Reached only for a value outside the listed kinds, which then shares the lowest rank.
    return 10;
}

// The rank is computed once here and stored with the entry, because retirer needs the same value
// to find the key in choix_.
void FileEnvoi::ajouter(EntreeEnvoi entree) {
    const Repere repere = suivant_++;
    const int rang = rang_envoi(entree.message);
    choix_.insert({rang, entree.le_ms, repere});
    // An SOS waits for the channel however long it takes.
    if (!std::holds_alternative<Sos>(entree.message)) par_age_.insert({entree.le_ms, repere});
    if (std::holds_alternative<Position>(entree.message)) positions_.insert({entree.destination, repere});
    // The move comes last, since the index inserts above still read the entry. The new key is the
    // greatest so far, so the end is the right hint.
    entrees_.emplace_hint(entrees_.end(), repere, Place{std::move(entree), rang});
}

EntreeEnvoi FileEnvoi::retirer(Repere repere) {
    const auto it = entrees_.find(repere);
    if (it == entrees_.end()) throw std::out_of_range("entrée absente de la file d'envoi");
    const EntreeEnvoi& e = it->second.entree;
    // The index keys are rebuilt from the stored entry, so its rank, time and destination must not
    // change while it is queued. Erasing an absent key does nothing, which covers an SOS in
    // par_age_ and other kinds in positions_.
    choix_.erase({it->second.rang, e.le_ms, repere});
    par_age_.erase({e.le_ms, repere});
    positions_.erase({e.destination, repere});
    // Moved out only once the keys are erased: e refers to this same entry.
    EntreeEnvoi sortie = std::move(it->second.entree);
    entrees_.erase(it);
    return sortie;
}

// retirer also erases the head of par_age_, which is what makes the expiry loop advance. With the
// default expiry, an entry queued at 1,000 is dropped from 21,601,000 on.
std::optional<FileEnvoi::Repere> prochain_envoi(FileEnvoi& file, std::uint64_t maintenant_ms) {
    // The age only grows as the queued time goes back, so the expired
    // entries are the oldest ones.
    while (!file.par_age_.empty() && age(maintenant_ms, file.par_age_.begin()->first) >= file.expiration_ms)
        file.retirer(file.par_age_.begin()->second);
    if (file.choix_.empty()) return std::nullopt;
    return file.choix_.begin()->repere;
}

void remplacer_envoi(FileEnvoi& file, std::uint32_t destination, MessageAir message, std::uint64_t maintenant_ms) {
    // retirer erases the element the iterator points to, so the search starts again from
    // {destination, 0}, the smallest possible key for that destination.
    if (std::holds_alternative<Position>(message))
        for (auto it = file.positions_.lower_bound({destination, 0});
             it != file.positions_.end() && it->first == destination;
             it = file.positions_.lower_bound({destination, 0}))
            file.retirer(it->second);
    file.ajouter({std::move(message), maintenant_ms, destination});
}

BudgetAntenne budget_antenne(bool etats_unis) {
    BudgetAntenne budget;
    budget.fraction = etats_unis ? 0.2 : 0.1;
    return budget;
}

bool peut_emettre(BudgetAntenne& budget, bool prioritaire, std::uint64_t maintenant_ms, double temps_ms) {
    // Testing the front alone is enough because the ring is oldest first; callers must append in
    // time order.
    while (!budget.emissions.empty() && age(maintenant_ms, budget.emissions.front().le_ms) >= budget.fenetre_ms)
        budget.emissions.pop_front();
    const double utilise = std::accumulate(budget.emissions.begin(), budget.emissions.end(), 0.0,
                                           [](double s, const Emission& e) { return s + e.temps_ms; });
    const double allocation = budget.fraction * static_cast<double>(budget.fenetre_ms);
    // With the 10 % share, the allocation is 360,000 ms and the reserve 90,000 ms, so ordinary
    // traffic stops at 270,000 ms while priority traffic may use the rest.
    const double reserve = prioritaire ? 0.0 : allocation * budget.reserve;
    // The result can be negative: with 300,000 ms used out of 360,000, ordinary traffic has 60,000
    // - 90,000 and is refused, while priority traffic still has 60,000 ms.
    return temps_ms <= std::max(allocation - utilise, 0.0) - reserve;
}

double temps_emission(const MessageAir& message, const ParametresLora& parametres) {
    double total = 0;
    // Each payload is timed with its own header. The id has a fixed width, so 0 gives the same
    // sizes as another id.
    for (const Octets& charge : fragmenter_message(encoder_message_radio(message), 0))
        total += temps_antenne_trame_ms(charge.size(), parametres);
    return total;
}

// The test is written as a negated comparison so that NaN is refused along with zero and negative
// times.
std::uint64_t budget_emission_horaire(bool etats_unis, double temps_ms) {
    // A zero time would fill the hour forever.
    if (!(temps_ms > 0) || !std::isfinite(temps_ms))
        throw Erreur("temps d'antenne invalide : " + chiffres_fixes(temps_ms, 6) + " ms");
    BudgetAntenne budget = budget_antenne(etats_unis);
    std::uint64_t nombre = 0;
    // Every transmission is recorded at time 0 and judged at time 0, so none leaves the window and
    // the count ends when the ordinary share is full. At 1,000 ms each and a 10 % share, that
    // gives 270.
    while (peut_emettre(budget, false, 0, temps_ms)) {
        budget.emissions.push_back({0, temps_ms});
        ++nombre;
    }
    return nombre;
}

// A state of 0 would stay 0 forever; from a nonzero state these steps never reach 0.
std::uint64_t xorshift64(std::uint64_t& etat) {
    etat ^= etat << 13;
    etat ^= etat >> 7;
    etat ^= etat << 17;
    return etat;
}

void marquer_message_vu(AccusesEnAttente& accuses, std::uint32_t emetteur, std::uint16_t numero,
                        std::uint64_t maintenant_ms) {
    // The list is created at the sender's first message and keeps arrival order, not numeric
    // order.
    std::vector<std::uint16_t>& liste = accuses.numeros[emetteur];
    if (std::find(liste.begin(), liste.end(), numero) == liste.end()) liste.push_back(numero);
    // Keeping the first due time stops a steady flow of messages from pushing the receipt back.
    // The modulus below yields 0 to 70,000, so both ends of the delay can occur.
    if (accuses.echeance_ms) return;
    // Spread over 20 to 90 s so that the stations that heard one message do
    // not all answer at once.
    accuses.echeance_ms = maintenant_ms + 20'000 + xorshift64(accuses.alea) % 70'001;
}

}  // namespace tarvik::radio
