// Verrou: the app lock. Its record (lock-code and duress-code hashes,
// failure count, time of the next allowed attempt, biometric failures)
// lives in verrou.json and behind one mutex; attempts are strictly one
// after the other and failures impose growing waits that survive a restart.
//
// The lock holds in the core, not only on screen: while the session is
// closed, commands that reach personal data are refused (see garde.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "moteur/commun/horloge.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// The record of verrou.json, fields in file order.
struct EnregistrementVerrou {
    std::optional<std::string> code;        // PHC hash of the lock code; present exactly when one is set
    std::optional<std::string> contrainte;  // PHC hash of the duress code
    std::uint32_t erreurs = 0;
    std::uint64_t prochain_essai_ms = 0;  // no attempt accepted before this time (ms since the epoch)
    std::uint32_t echecs_biometrie = 0;

    bool vide() const { return !code && !contrainte && erreurs == 0 && echecs_biometrie == 0; }
};

struct Verrou {
    Verrou(fs::path chemin, EnregistrementVerrou enregistrement, const Horloge& horloge = horloge_systeme())
        : chemin(std::move(chemin)), enregistrement(std::move(enregistrement)), horloge(horloge) {
        session_ouverte = !this->enregistrement.code;
    }
    const fs::path chemin;  // verrou.json
    std::mutex mutex;
    // Under `mutex`:
    EnregistrementVerrou enregistrement;
    // verrou.json was unreadable, or gone while the vault is sealed by a code:
    // the lock is on, and a code is checked against the vault itself.
    bool endommage = false;
    // The application is open to the interface (the right code was given).
    bool session_ouverte = true;
    const Horloge& horloge;
};

// The lock status, in the order of the interface's object.
struct EtatVerrou {
    bool actif = false;        // a lock code is set
    bool contrainte = false;   // a duress code is set
    std::uint64_t attente_s = 0;  // whole seconds before the next attempt, rounded up, 0..3600
};

// Never fails; a clock before 1970 counts as 0.
EtatVerrou lire_etat_verrou(Verrou& verrou, const Horloge& horloge = horloge_systeme());

// verrou.json, leniently: missing keys take their defaults, unknown keys are
// skipped. Nothing when the file is absent; `endommage` when it exists but
// is not a valid record (the caller then keeps the lock on).
struct LectureVerrou {
    EnregistrementVerrou enregistrement;
    bool endommage = false;
};
LectureVerrou lire_verrou(const fs::path& chemin);

// Stores the record (deleting the file when the record is empty). Callers
// hold the mutex. Failures: "écriture du verrou: …".
void ecrire_verrou(const fs::path& chemin, const EnregistrementVerrou& enregistrement);
std::string texte_verrou(const EnregistrementVerrou& enregistrement);

// Argon2id PHC string ($argon2id$v=19$m=19456,t=2,p=1$salt$hash) of the trimmed code.
std::string hacher_code(const std::string& code);
// True when the PHC string is there, parses, asks for costs this machine
// can afford, and matches the trimmed code. Never fails.
bool verifier_code(const std::string& code, const std::optional<std::string>& phc);

// Seconds of wait after the n-th consecutive failure: 0, 0, 30, 60 ... 3600.
std::uint64_t delai_apres_echecs(std::uint32_t n);
// "Code incorrect." or "Code incorrect. Nouvel essai possible dans {} s."
std::string code_incorrect(std::uint64_t attente_s);

// One attempt with the lock code, under the held mutex. When the record is
// damaged, `ouvre_le_coffre` tells whether the code opens the vault.
struct Essai {
    bool reussi = false;
    std::uint64_t attente_s = 0;
};
Essai tenter_code(Verrou& verrou, const std::string& code_rogne,
                  const std::function<bool(const std::string&)>& ouvre_le_coffre);

// Records a biometric recognition; answers whether biometrics stay allowed.
bool noter_biometrie(Verrou& verrou, bool reussie);

}  // namespace tarvik::app
