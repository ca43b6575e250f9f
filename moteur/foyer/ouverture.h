// The gate every household database connection passes before use: pragmas,
// the version rule, the schema, the migrations and the capture, run at
// every opening; and EtatFoyer, the shared state holding the connection.
#pragma once

#include <chrono>
#include <condition_variable>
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

// The lock of the household connection. At start-up the connection opens
// on a thread of its own while the window's page loads: until that opening
// ends, taking the lock waits for it, at most `limite` (then the taker gets
// a sentence that says the household is not open yet, rather than a
// connection that is not there).
class VerrouFoyer {
public:
    void lock();
    bool try_lock();
    void unlock() { mutex_.unlock(); }

    bool en_ouverture() const;
    // Waits for the opening to end, at most `duree`; true once it has.
    bool attendre_ouverture(std::chrono::milliseconds duree) const;
    void limiter_attente(std::chrono::milliseconds limite);

private:
    friend struct EtatFoyer;
    std::mutex mutex_;
    mutable std::mutex etat_;
    mutable std::condition_variable fin_;
    bool en_ouverture_ = false;
    std::chrono::milliseconds limite_{30000};
};

// The household connection behind its lock. Commands take `verrou` for the
// whole of their database work.
struct EtatFoyer {
    // Starts with the in-memory stand-in.
    EtatFoyer();
    explicit EtatFoyer(base::Connexion prete);
    // Starts while the connection is opened elsewhere: whoever takes the
    // lock waits until `terminer_ouverture` gives the connection.
    struct EnOuverture {};
    explicit EtatFoyer(EnOuverture);

    // Under `verrou`: install a prepared file connection, or go back to a
    // fresh stand-in (keeping why, when a failure is the reason).
    void installer(base::Connexion prete);
    void installer_provisoire(std::optional<Erreur> cause = std::nullopt);

    // The end of the opening (no one holds the lock until then): the
    // connection, or the failure that left none, which every household
    // command then answers with. Those waiting go on.
    void terminer_ouverture(base::Connexion prete, bool est_provisoire);
    void terminer_ouverture(Erreur cause);

    VerrouFoyer verrou;
    base::Connexion connexion;
    // The connection is the in-memory stand-in: what is written there is lost.
    bool provisoire;
    // Why the stand-in is there, when an opening failed (a newer file...).
    std::optional<Erreur> echec;

private:
    void ouverture_finie();
};

// Household commands that write call this under the lock: while the
// stand-in is in place a write would succeed and then vanish.
void exiger_base_ecrivable(const EtatFoyer& etat);

}  // namespace tarvik::foyer
