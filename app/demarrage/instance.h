// One program at a time on a data root. Two processes on one root fight
// over the household database and the state files (a second start would
// read a busy database as a wrong key, and sweep the first one's temporary
// files), so a start first takes an exclusive lock on "tarvik.verrou" at the
// root; the kernel releases it when the process ends, however it ends.
#pragma once

#include <filesystem>
#include <memory>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

// Holds the root's lock while it lives.
class VerrouRacine {
public:
    explicit VerrouRacine(int fd) : fd_(fd) {}
    VerrouRacine(const VerrouRacine&) = delete;
    VerrouRacine& operator=(const VerrouRacine&) = delete;
    ~VerrouRacine();

private:
    int fd_;
};

// The refusal a second start gives: "Tarvik est déjà ouvert sur le dossier
// de données <racine>." and its English twin.
Erreur racine_deja_ouverte(const std::filesystem::path& racine);

// Takes the lock of `racine`, or throws racine_deja_ouverte when another
// process holds it. Within one process the lock is shared: a second core on
// the same root gets the same holder, and the lock goes with the last one.
// A root where the lock file cannot be made (read-only, missing) is not
// locked and not refused: nothing there could be written either. The lock
// file is opened without following a link and never passed to children.
std::shared_ptr<VerrouRacine> verrouiller_racine(const std::filesystem::path& racine);

}  // namespace tarvik::app
