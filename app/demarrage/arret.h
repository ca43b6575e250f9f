// The exit clean-up: the running services register how to stop them, and
// `arreter_services` stops them once, in their fixed order (language-model
// servers, dictation, radio listening, sharing, radio station, position
// tracking, routing server, household link), then stops and joins the
// never-ending background loops, then waits for the end of the
// personal-data protection pass.
#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "app/commandes/etats.h"

namespace tarvik::app {

enum class Service {
    serveurs_modele,
    dictee,
    ecoute_radio,
    partage,
    station_radio,
    suivi_position,
    itineraires,
    liaison_foyer,
};
inline constexpr Service dernier_service = Service::liaison_foyer;

// Shared state: one stop hook per service, replaced when registered again.
class ServicesEnCours {
public:
    void inscrire(Service service, std::function<void()> arreter);
    // Runs every hook in order, once; a failing hook does not stop the others.
    // A service that this program does not run has no hook: its step is empty.
    void arreter();

private:
    std::mutex mutex_;
    std::map<Service, std::function<void()>> arrets_;
};

void arreter_services(const Etats& etats);

}  // namespace tarvik::app
