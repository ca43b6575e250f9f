// How household commands reach the database: under the connection's lock,
// and, for a write, only when the connection is not the in-memory stand-in
// (a write there would succeed and then vanish).
#pragma once

#include <mutex>

#include "app/commandes/registre.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::app {

template <class F>
auto sous_verrou_foyer(const ContexteCommande& c, bool ecriture, F&& travail) {
    const auto etat = c.etat<foyer::EtatFoyer>("foyer");
    std::lock_guard verrou(etat->verrou);
    if (ecriture) foyer::exiger_base_ecrivable(*etat);
    return travail(etat->connexion);
}

}  // namespace tarvik::app
