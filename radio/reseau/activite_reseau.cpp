/*
 * Keeps one count of running activities for the whole process and tells observers each new value.
 * Starting and ending both go through changer, which updates the count and copies the observer
 * list under one lock, then makes the calls. An ObservationActivite registers its function when
 * built and takes it out by number when destroyed.
 */
#include "radio/reseau/activite_reseau.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvik::radio::reseau {

namespace {

using Observateur = std::function<void(std::uint32_t)>;

struct Compteur {
    std::mutex verrou;
    std::uint32_t en_cours = 0;
    std::uint64_t suivant = 0;
    // Shared, so a function stays alive through a call even if its entry is erased meanwhile. Keys
    // only grow, so observers are called in the order they registered.
    std::map<std::uint64_t, std::shared_ptr<Observateur>> observateurs;
};

Compteur& compteur() {
    static Compteur c;
    return c;
}

// The observers are called with the lock released: one that reads the
// count, or ends its observation, does not wait on itself.
void changer(bool hausse) {
    Compteur& c = compteur();
    std::vector<std::shared_ptr<Observateur>> a_prevenir;
    std::uint32_t valeur = 0;
    {
        const std::lock_guard verrou(c.verrou);
        if (hausse) {
            ++c.en_cours;
        } else if (c.en_cours > 0) {
            --c.en_cours;
        } else {
            // An end without a start is ignored: the unsigned count would otherwise wrap, and
            // nothing changed that observers could hear.
            return;
        }
        valeur = c.en_cours;
        for (const auto& [numero, o] : c.observateurs) a_prevenir.push_back(o);
    }
    for (const auto& o : a_prevenir) (*o)(valeur);
}

}  // namespace

void activite_commencee() { changer(true); }
void activite_terminee() { changer(false); }

std::uint32_t activites_en_cours() {
    Compteur& c = compteur();
    const std::lock_guard verrou(c.verrou);
    return c.en_cours;
}

ObservationActivite::ObservationActivite(std::function<void(std::uint32_t)> observateur) {
    Compteur& c = compteur();
    const std::lock_guard verrou(c.verrou);
    numero_ = c.suivant++;
    c.observateurs.emplace(numero_, std::make_shared<Observateur>(std::move(observateur)));
}

ObservationActivite::~ObservationActivite() {
    Compteur& c = compteur();
    const std::lock_guard verrou(c.verrou);
    c.observateurs.erase(numero_);
}

}  // namespace tarvik::radio::reseau
