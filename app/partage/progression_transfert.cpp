/*
 * Writes the progress of a running download into its record in the shared state and hands the stop
 * flag back to the receiving loop. debuter_progression fixes the starting bytes and time, then
 * noter_progression_transfert follows after each piece.
 */
#include "app/partage/progression_transfert.h"

#include <algorithm>

namespace tarvik::app {

ProgressionTransfert debuter_progression(std::shared_ptr<EtatPartage> etat, std::string id, std::uint64_t depart,
                                         std::shared_ptr<std::atomic<bool>> arret,
                                         std::chrono::steady_clock::time_point maintenant) {
    return {std::move(id), depart, maintenant, maintenant, std::move(etat), std::move(arret)};
}

bool noter_progression_transfert(ProgressionTransfert& p, std::uint64_t recus,
                                 std::chrono::steady_clock::time_point maintenant) {
    {
        std::lock_guard verrou(p.etat->verrou);
        const auto it = std::find_if(p.etat->transferts.begin(), p.etat->transferts.end(),
                                     [&](const radio::Transfert& t) { return t.id == p.id; });
        if (it != p.etat->transferts.end()) {
            // A run resumed at 1,000 bytes that has received 500 shows 1,500.
            it->fait = p.depart + recus;
            // Bytes again: the cut that sent it back to waiting is over.
            if (recus > 0) it->erreur.reset();
            const std::chrono::duration<double> ecoule = maintenant - p.debut;
            // The rate leaves out the bytes of earlier runs, which would inflate it.
            if (ecoule > delai_avant_debit) it->debit = static_cast<double>(recus) / ecoule.count();
        }
    }
    if (maintenant - p.derniere_notification >= intervalle_notification_partage) {
        p.derniere_notification = maintenant;
        notifier_partage(*p.etat);
    }
    // Without a flag the run goes on.
    return !(p.arret && p.arret->load());
}

}  // namespace tarvik::app
