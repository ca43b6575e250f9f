// The gate every household database connection passes before use: pragmas,
// the version rule, the schema, the migrations and the capture, run at
// every opening; and EtatFoyer, the shared state holding the connection.
#pragma once

#include <mutex>
#include <optional>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/migrations.h"

namespace tarvik::foyer {

// The highest `user_version` this program writes and opens.
constexpr std::int64_t version_schema = 1;

// Prepares an opened (and, for the file, keyed) connection. A file of a
// newer version is refused untouched; any other failure is the first
// failing step's error, the steps before it staying applied (each is
// idempotent, so the next opening resumes). The caller drops the
// connection on failure.
void preparer_base_foyer(base::Connexion& connexion, const MigrationsDonnees& donnees = {});
inline void ouvrir_base_foyer(base::Connexion& connexion, const MigrationsDonnees& donnees = {}) {
    preparer_base_foyer(connexion, donnees);
}

// An in-memory database with the full schema: the stand-in while the vault
// is locked or the file could not be opened.
base::Connexion ouvrir_base_foyer();

// The household connection behind its lock. Commands take `verrou` for the
// whole of their database work.
struct EtatFoyer {
    // Starts with the in-memory stand-in.
    EtatFoyer();
    explicit EtatFoyer(base::Connexion prete);

    // Under `verrou`: install a prepared file connection, or go back to a
    // fresh stand-in (keeping why, when a failure is the reason).
    void installer(base::Connexion prete);
    void installer_provisoire(std::optional<Erreur> cause = std::nullopt);

    std::mutex verrou;
    base::Connexion connexion;
    // The connection is the in-memory stand-in: what is written there is lost.
    bool provisoire;
    // Why the stand-in is there, when an opening failed (a newer file...).
    std::optional<Erreur> echec;
};

// Household commands that write call this under the lock: while the
// stand-in is in place a write would succeed and then vanish.
void exiger_base_ecrivable(const EtatFoyer& etat);

}  // namespace tarvik::foyer
