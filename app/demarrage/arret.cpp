#include "app/demarrage/arret.h"

#include "app/execution/execution.h"

namespace tarvik::app {

void ServicesEnCours::inscrire(Service service, std::function<void()> arreter) {
    std::lock_guard v(mutex_);
    arrets_[service] = std::move(arreter);
}

void ServicesEnCours::arreter() {
    std::map<Service, std::function<void()>> arrets;
    {
        std::lock_guard v(mutex_);
        arrets.swap(arrets_);
    }
    for (auto& [service, arret] : arrets) {
        try {
            arret();
        } catch (const std::exception& e) {
            signaler_echec_fil("arrêt des services", e.what());
        }
    }
}

void arreter_services(const Etats& etats) {
    if (auto services = etats.chercher<ServicesEnCours>()) services->arreter();
}

}  // namespace tarvik::app
