// The household database under the vault: the encrypted file opened with
// the vault's key (a plain file is converted once, crash-safely), or the
// in-memory stand-in while the key is not loaded. And the reload that
// follows an unlock or a restore.
#pragma once

#include "app/coffre/coffre.h"
#include "app/commandes/etats.h"
#include "app/interface/pont.h"
#include "moteur/base/sqlite.h"

namespace tarvik::app {

// A prepared connection: the encrypted file, or the stand-in (without a
// key, or after a failure, which is recorded in the vault's `erreur` as
// "Base du foyer : …"). `provisoire` says which. Fails only when even the
// stand-in cannot be made.
struct FoyerOuvert {
    base::Connexion connexion;
    bool provisoire;
};
FoyerOuvert ouvrir_foyer_coffre(Coffre& coffre);

// After the key was loaded by an unlock, or after a restore: reopens the
// household database and reloads the states whose content lives in
// protected files. Every state it names must be registered.
// `pont` hears the territory again (the event `territoire`) when given.
void recharger_apres_ouverture(const Etats& etats, PontInterface* pont = nullptr);

}  // namespace tarvik::app
