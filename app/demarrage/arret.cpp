/*
 * Keeps a table of stop hooks that running services fill, then drains it at exit and notes each
 * step. One mutex guards the table, but the hooks themselves run outside it. The full clean-up
 * finds its participants through the shared states, and an absent state just skips its step.
 */
#include "app/demarrage/arret.h"

#include <string>

#include "app/entretien/entretien.h"
#include "app/execution/execution.h"
#include "app/execution/journal_demarrage.h"

namespace tarvik::app {

namespace {

const char* nom_service(Service service) {
    switch (service) {
        case Service::serveurs_modele: return "serveurs_modele";
        case Service::dictee: return "dictee";
        case Service::ecoute_radio: return "ecoute_radio";
        case Service::partage: return "partage";
        case Service::station_radio: return "station_radio";
        case Service::suivi_position: return "suivi_position";
        case Service::itineraires: return "itineraires";
        case Service::liaison_foyer: return "liaison_foyer";
    }
    return "?";
}

}  // namespace

void ServicesEnCours::inscrire(Service service, std::function<void()> arreter) {
    std::lock_guard v(mutex_);
    arrets_[service] = std::move(arreter);
}

void ServicesEnCours::arreter() {
    std::map<Service, std::function<void()>> arrets;
    {
        std::lock_guard v(mutex_);
        // Taking the whole table under the lock lets a hook call `inscrire` without deadlock, and
        // a second call finds no hook left to run.
        arrets.swap(arrets_);
    }
    // The enum's declaration order is the stop order, so `dernier_service` must name the last
    // enumerator or later ones are skipped.
    for (int i = 0; i <= static_cast<int>(dernier_service); ++i) {
        const auto service = static_cast<Service>(i);
        const auto it = arrets.find(service);
        // Noted before the hook runs; a service without one gives, for example, "arret dictee
        // sans-service".
        noter_demarrage(std::string("arret ") + nom_service(service) + (it == arrets.end() ? " sans-service" : ""));
        if (it == arrets.end()) continue;
        try {
            it->second();
        } catch (const std::exception& e) {
            signaler_echec_fil("arrêt des services", e.what());
        }
    }
    noter_demarrage("arret fin");
}

void arreter_services(const Etats& etats) {
    if (auto services = etats.chercher<ServicesEnCours>()) services->arreter();
    // Then the support, sharing and measurement loops, which would otherwise
    // run on while the process ends (and its leak check waits on them).
    if (auto fils = etats.chercher<FilsPermanents>()) fils->arreter();
    if (auto coffre = etats.chercher<Coffre>()) arreter_entretien_donnees(*coffre);
}

}  // namespace tarvik::app
