// The start-up of the core, once the window exists: the setup hook and the
// start-up loading that opens the household data, reads the settings and
// state files in their fixed order and registers the shared states.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/coffre/coffre.h"
#include "app/demarrage/racine.h"
#include "app/masquage/masquage.h"
#include "app/noyau/noyau.h"
#include "app/plateforme/trousseau.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::app {

// The device's memory in bytes, when the system tells it.
std::optional<std::uint64_t> memoire_physique();

// A hold on the start-up opening of the household database, for tests:
// registered before the loading, run on the opening's thread first.
struct AvantOuvertureFoyer {
    std::function<void()> attendre;
};

// The household database under the vault, as the start-up opens it on its
// own thread: the file with the vault's key, else the in-memory stand-in;
// when not even that can be made, the failure every household command
// then answers with. Ends the state's opening in every case.
void ouvrir_foyer_au_demarrage(Coffre& coffre, foyer::EtatFoyer& etat);

// Opens the lock and the vault where no code is needed, starts the opening
// of the household database under it on a thread of its own, then reads
// every settings and state file and registers the shared states. Missing or
// unreadable files give their defaults.
void charger_etats_au_demarrage(Noyau& noyau, const Emplacements& emplacements,
                                std::shared_ptr<Trousseau> trousseau);

// What the process reads of its data folder before any command: the
// crash-report switch (on unless `rapports-arretes` exists, whatever it is).
// The setup hook and the headless core both start with it.
void lire_interrupteur_rapports(const fs::path& donnees);

// The setup hook, on the main thread before the page loads: the crash-report
// switch, the child servers left by an earlier run, the storage check, the
// start-up loading, then the screen masking and a waiting allocation profile.
// Only the start-up loading can fail. The masking's window handle comes
// from the state `Systeme`, which the plugins' set-up has registered.
void preparer_application(Noyau& noyau, const Emplacements& emplacements, std::shared_ptr<Trousseau> trousseau);

}  // namespace tarvik::app
