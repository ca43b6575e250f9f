// Assembly of the desktop application: the core's states, plugins and
// schemes wired into the shell, and the run-event handler. lancer.cpp
// drives it; tests drive it with the shell's double.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/demarrage/racine.h"
#include "app/noyau/noyau.h"
#include "app/plateforme/coquille.h"
#include "app/plateforme/trousseau.h"

namespace tarvik::app {

// Removes <temporary folder>/tarvik-ouvertures (a link as a link); errors ignored.
void effacer_dossier_ouvertures(const std::optional<std::string>& tmpdir);

// The program's URI schemes and their answer functions, handed to
// `enregistrer` (the shell's registration, or a tool that plays the web view).
void enregistrer_schemas(Noyau& noyau, const Emplacements& emplacements,
                         const std::function<void(std::string, GestionnaireSchema)>& enregistrer);

// Builds the core over `coquille` and registers with it the program's
// schemes, the command handler, `EtatOuvertures` and the setup hook, which
// loads the shared states once the window exists.
std::unique_ptr<Noyau> assembler_application(const std::shared_ptr<Coquille>& coquille,
                                             const Emplacements& emplacements, std::string cle_invocation,
                                             std::shared_ptr<Trousseau> trousseau = trousseau_du_systeme());

// The plugins' set-up, once the context exists (the updater reads its settings there).
void preparer_plugins(Noyau& noyau, const ContexteApplication& contexte, bool automatique,
                      std::function<void()> redemarrer);

// The run-event handler: exit stops the services; opened URLs are queued.
void traiter_evenement(Noyau& noyau, const EvenementExecution& evenement);

// Runs `travail` on a thread with an 8 MiB stack and waits for it; an
// exception inside is passed on. Throws Erreur when the thread cannot start.
void executer_sur_grande_pile(const std::function<void()>& travail);

}  // namespace tarvik::app
