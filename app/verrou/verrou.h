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

// What checks a code when verrou.json cannot. A damaged record never opens
// the lock by itself, and never strands the user either.
enum class Garant {
    enregistrement,  // the record is whole: its hash checks the code
    coffre,          // damaged, or gone while the vault is sealed by a code: the vault checks it
    aucun_code,      // damaged, and no code guards the vault's key: a new lock code is asked
    aucun,           // damaged, and the vault is missing or unreadable: nothing can check a code,
                     // so the lock screen offers the erasure (and a restore after it)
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
    Garant garant = Garant::enregistrement;
    // The application is open to the interface (the right code was given).
    bool session_ouverte = true;
    const Horloge& horloge;

    // A code is needed to open the application. Under `mutex`.
    bool code_exige() const {
        return enregistrement.code.has_value() || garant == Garant::coffre || garant == Garant::aucun;
    }
};

// The lock status, in the order of the interface's object.
struct EtatVerrou {
    bool actif = false;        // a lock code is set
    bool contrainte = false;   // a duress code is set
    std::uint64_t attente_s = 0;  // whole seconds before the next attempt, rounded up, 0..3600
    // A damaged lock record the user must act on: "verrou_endommage" (choose a
    // new lock code) or "verrou_sans_garant" (erase, or erase and restore).
    std::optional<std::string> probleme;
};

// The refusal of every code while nothing can check one.
inline constexpr const char* message_sans_garant =
    "Le fichier du verrou est endommagé et le coffre est introuvable : aucun code ne peut plus être vérifié. "
    "Effacez les données personnelles, puis restaurez une sauvegarde si vous en avez une.";
inline constexpr const char* message_sans_garant_en =
    "The lock file is damaged and the vault cannot be found: no code can be checked any more. "
    "Erase the personal data, then restore a backup if you have one.";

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

// One attempt with the lock code, under the held mutex. When the vault
// vouches for the code, `ouvre_le_coffre` tells whether the code opens it.
// Throws `message_sans_garant` when nothing can check a code.
struct Essai {
    bool reussi = false;
    std::uint64_t attente_s = 0;
};
Essai tenter_code(Verrou& verrou, const std::string& code_rogne,
                  const std::function<bool(const std::string&)>& ouvre_le_coffre);

// Records a biometric recognition; answers whether biometrics stay allowed.
bool noter_biometrie(Verrou& verrou, bool reussie);

}  // namespace tarvik::app
