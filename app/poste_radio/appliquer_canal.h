// Pushing the household's private channel to the connected module: the
// command checks what it can on its side (a channel, the territory's band,
// the module's licensed mode, a running station), hands the channel to the
// station loop and waits a bounded time for its answer. Each lock is taken
// alone and released before the next; the wait holds none.
#pragma once

#include <chrono>
#include <functional>

#include "app/poste_radio/canal_prive.h"
#include "app/poste_radio/etat_radio.h"

namespace tarvik::app {

using MontreMonotone = std::function<std::chrono::steady_clock::time_point()>;

// How long the station has to answer, on the monotonic clock.
inline constexpr std::chrono::milliseconds delai_reponse_poste{5'000};

// "Le poste radio ne répond plus."
extern const char* const poste_ne_repond_plus;

// Returns when the station took the channel; throws the first refusal, or
// the station's own sentence. `territoire_us` reads the household's
// territory under the household lock: true for the United States band.
// A station is not asked while a check on this side fails.
void appliquer_canal_prive(EtatCanalPrive& canal, const std::function<bool()>& territoire_us, EtatRadio& radio,
                           const MontreMonotone& montre = std::chrono::steady_clock::now);

}  // namespace tarvik::app
