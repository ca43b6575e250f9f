// The start-up of the core, once the window exists: the setup hook and the
// start-up loading that opens the household data, reads the settings and
// state files in their fixed order and registers the shared states.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/demarrage/racine.h"
#include "app/masquage/masquage.h"
#include "app/noyau/noyau.h"
#include "app/plateforme/trousseau.h"

namespace tarvik::app {

// The device's memory in bytes, when the system tells it.
std::optional<std::uint64_t> memoire_physique();

// Opens the lock, the vault where no code is needed and the household
// database under it, then every settings and state file, and registers the
// shared states. Missing or unreadable files give their defaults.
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
