/*
 * Each pass compares an engine's idle time with a delay, then takes the engine out of its shared
 * state and lets it go. The assistant and the routing server follow a delay that economy mode can
 * shorten, and are skipped when their lock is taken. The voice has a fixed delay and is skipped
 * while its count of active readings is above zero.
 */
#include "app/voix/moteurs_inactifs.h"

#include <algorithm>
#include <mutex>

namespace tarvik::app {

namespace {

using std::chrono::seconds;

// 0 when the clock reads earlier than the last use.
std::chrono::steady_clock::duration inactif(InstantMoteurs maintenant, InstantMoteurs depuis) {
    return maintenant > depuis ? maintenant - depuis : std::chrono::steady_clock::duration::zero();
}

void liberer_assistant(EtatAssistant& etat, std::chrono::steady_clock::duration delai, InstantMoteurs maintenant) {
    const auto usage = dernier_usage(etat);
    // An engine with no recorded use is left alone. The limit itself still counts as in use: with
    // a delay of 300 s, exactly 300 s idle keeps the engine.
    if (!usage || inactif(maintenant, *usage) <= delai) return;
    std::unique_lock verrou(etat.moteur_verrou, std::try_to_lock);
    if (!verrou.owns_lock()) return;  // an answer runs or a start is under way
    retirer_moteur(etat).reset();
}

void liberer_itineraires(carte::EtatItineraires& etat, std::chrono::steady_clock::duration delai,
                         InstantMoteurs maintenant) {
    const auto inactif_assez = [&] {
        return etat.derniere_utilisation && inactif(maintenant, *etat.derniere_utilisation) > delai;
    };
    {
        // This lock is dropped before the process lock is tried; further down it is taken again
        // inside the process lock, so the two nest in one order only.
        const std::lock_guard usage(etat.utilisation_verrou);
        if (!inactif_assez()) return;
    }
    std::unique_lock processus(etat.processus_verrou, std::try_to_lock);
    if (!processus.owns_lock()) return;
    const std::lock_guard usage(etat.utilisation_verrou);
    if (!inactif_assez()) return;  // used again meanwhile
    carte::tuer_processus_enfant(std::exchange(etat.processus, std::nullopt));
    // With the time cleared, later passes stop at the first check until a new use is recorded.
    etat.derniere_utilisation.reset();
}

void liberer_voix(EtatVoixNaturelle& etat, InstantMoteurs maintenant) {
    if (etat.lectures_actives.load() > 0) return;
    InstantMoteurs fin;
    {
        const std::lock_guard usage(etat.utilisation_verrou);
        fin = etat.derniere_utilisation;
    }
    // Whole seconds are compared: 299.9 s counts as 299 and keeps the engine, 300.0 s releases it.
    if (maintenant < fin || std::chrono::duration_cast<seconds>(maintenant - fin) < delai_voix_inactive) return;
    std::shared_ptr<MoteurTts> moteur;
    {
        const std::lock_guard garde(etat.moteur_verrou);
        moteur = std::move(etat.moteur);
        etat.moteur.reset();
    }
    // Dropped outside the lock; a reading still holding it keeps it alive.
}

}  // namespace

seconds delai_moteurs_inactifs(EtatAppareil& appareil) {
    if (!economie_active.load(std::memory_order_relaxed)) return seconds(300);
    const std::uint32_t minutes = copier_reglages_appareil(appareil).veille_ia_min;
    // A setting of 0 gives 60 s, 3 gives 180 s, and 5 or more gives 300 s.
    return seconds(std::min<std::uint32_t>(std::max<std::uint32_t>(minutes, 1), 5) * 60);
}

void liberer_moteurs_une_fois(const MoteursSurveilles& m, InstantMoteurs maintenant) {
    const auto delai = m.appareil ? delai_moteurs_inactifs(*m.appareil) : seconds(300);
    if (m.assistant) liberer_assistant(*m.assistant, delai, maintenant);
    if (m.itineraires) liberer_itineraires(*m.itineraires, delai, maintenant);
    if (m.voix) liberer_voix(*m.voix, maintenant);
}

// The wait comes first, so no pass runs at start, and none runs once the wait has returned true.
void liberer_moteurs_inactifs(MoteursSurveilles moteurs, const std::function<InstantMoteurs()>& maintenant,
                              const std::function<bool(std::chrono::seconds)>& attendre) {
    while (!attendre(periode_liberation)) liberer_moteurs_une_fois(moteurs, maintenant());
}

}  // namespace tarvik::app
