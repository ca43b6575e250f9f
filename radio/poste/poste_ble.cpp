/*
 * Limits how often the Bluetooth link is read, and holds back a read failure until the messages
 * already taken have been handled.
 */
#include "radio/poste/poste_ble.h"

#include <exception>
#include <utility>

namespace tarvik::radio::poste {

TransportBle::TransportBle(std::unique_ptr<LienBle> lien)
    : lien_(std::move(lien)), ecriture_([this](std::span<const std::uint8_t> o) { lien_->ecrire(o); }) {}

std::vector<Octets> TransportBle::lire_depuis_radio() {
    // Asked before the early return, so a lost link throws even on a turn that reads nothing.
    const bool signalees = lien_->donnees_signalees();
    ++tours_sans_lecture_;
    if (tours_sans_lecture_ <= tours_sans_lecture_max && !signalees && !ecriture_.ecrit_depuis_lecture()) return {};
    tours_sans_lecture_ = 0;
    ecriture_.noter_lecture();
    std::vector<Octets> lus;
    try {
        while (lus.size() < lectures_par_tour_max) {
            Octets o = lien_->lire();
            if (o.empty()) return lus;
            lus.push_back(std::move(o));
        }
    } catch (...) {
        // Nothing was taken, so there is nothing to handle before failing.
        if (lus.empty()) throw;
        echec_lecture_ = std::current_exception();
        return lus;
    }
    // More may wait: the next turn reads on without a signal.
    ecriture_.noter_ecriture();
    return lus;
}

void TransportBle::finir_tour() {
    // The exchange clears the stored failure, so it is thrown once.
    if (echec_lecture_) std::rethrow_exception(std::exchange(echec_lecture_, nullptr));
}

}  // namespace tarvik::radio::poste
