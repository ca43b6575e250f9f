// How household commands reach the database: under the connection's lock,
// and only when the connection is the household's own file. The in-memory
// stand-in holds no household: a write there would succeed and then vanish,
// and a read would show an empty household where the real one is only
// closed, so both say what keeps it closed instead.
#pragma once

#include <mutex>

#include "app/commandes/registre.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::app {

// Under the connection's lock: refuses the stand-in with the vault's problem
// when there is one, else with the locked-data sentence.
void exiger_foyer_ouvert(const ContexteCommande& c, const foyer::EtatFoyer& etat);

template <class F>
auto sous_verrou_foyer(const ContexteCommande& c, F&& travail) {
    const auto etat = c.etat<foyer::EtatFoyer>("foyer");
    std::lock_guard verrou(etat->verrou);
    exiger_foyer_ouvert(c, *etat);
    return travail(etat->connexion);
}

}  // namespace tarvik::app
