// The idle-engine reaper: one background thread that every 30 s gives back
// the memory of the engines nobody used for a while (the assistant's
// language-model server, the routing server, the natural voice); the next
// request loads them again. It never waits for a lock a request holds: a
// busy engine is left for the next pass.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "app/appareil/appareil.h"
#include "app/assistant/etat_assistant.h"
#include "app/voix/voix_naturelle.h"
#include "moteur/carte/itineraires.h"

namespace tarvik::app {

using InstantMoteurs = std::chrono::steady_clock::time_point;

struct MoteursSurveilles {
    std::shared_ptr<EtatAppareil> appareil;
    std::shared_ptr<EtatAssistant> assistant;
    std::shared_ptr<carte::EtatItineraires> itineraires;
    std::shared_ptr<EtatVoixNaturelle> voix;
};

inline constexpr std::chrono::seconds periode_liberation{30};
inline constexpr std::chrono::seconds delai_voix_inactive{300};

// 300 s; in economy mode min(max(veille_ia_min, 1), 5) minutes.
std::chrono::seconds delai_moteurs_inactifs(EtatAppareil& appareil);

// One pass at `maintenant`: each engine idle past its delay is released.
void liberer_moteurs_une_fois(const MoteursSurveilles& moteurs, InstantMoteurs maintenant);

// The thread's body: `attendre` sleeps one period (true: the thread must
// end), then a pass at `maintenant()`; again and again.
void liberer_moteurs_inactifs(MoteursSurveilles moteurs, const std::function<InstantMoteurs()>& maintenant,
                              const std::function<bool(std::chrono::seconds)>& attendre);

}  // namespace tarvik::app
