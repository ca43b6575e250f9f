// The vault: the household's 32-byte master key, from which every at-rest
// key is derived, and its protection on disk.
//
// coffre.json (plain, pretty JSON in the data folder) names the vault and
// holds the key's current protection (`scelle`): an envelope sealed by the
// lock code with Argon2id + AES-256-GCM, or a pointer to an item of the
// system keychain. During a protection change it also keeps the former
// protection (`precedent`), so an interrupted change still opens.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/plateforme/trousseau.h"
#include "moteur/commun/secret.h"

namespace tarvik::app {

namespace fs = std::filesystem;

enum class ModeProtection { code, code_keystore, keystore, trousseau, fichier };

std::string_view nom_protection(ModeProtection mode);
std::optional<ModeProtection> protection_depuis_nom(std::string_view nom);
// The modes that need the lock code to open.
bool mode_code(ModeProtection mode);

struct Scelle {
    ModeProtection protection = ModeProtection::trousseau;
    std::optional<std::string> sel;  // base64, 16 bytes
    std::uint32_t memoire_kib = 0;
    std::uint32_t passes = 0;
    std::optional<std::string> enveloppe;  // base64: nonce, encrypted key, tag
};

struct Enregistre {
    std::uint32_t version = 1;
    std::string identifiant;  // 16 lower-case hexadecimal digits
    Scelle scelle;
    std::optional<Scelle> precedent;
    std::optional<std::string> biometrie;
};

// Argon2id costs of a code sealing.
inline constexpr std::uint32_t memoire_code_kib = 19456;
inline constexpr std::uint32_t passes_code = 2;

// The vault's shared state. The key is only ever touched under `mutex`.
class Coffre {
public:
    Coffre(fs::path dossier, fs::path chemin_base, std::shared_ptr<Trousseau> trousseau)
        : dossier(std::move(dossier)), chemin_base(std::move(chemin_base)), trousseau(std::move(trousseau)) {}

    const fs::path dossier;      // the data folder
    const fs::path chemin_base;  // the household database
    const std::shared_ptr<Trousseau> trousseau;
    // Folders outside the data folder that its key protects (the received
    // files); set once at start-up, before any key is installed.
    std::vector<fs::path> dossiers_annexes;

    mutable std::mutex mutex;
    // Behind `mutex`:
    std::optional<Cle32> cle;                 // present exactly while the vault is open
    std::optional<ModeProtection> protection;  // as last read
    std::optional<std::string> erreur;        // last opening or creation failure
    // Why an interrupted restore could not be finished or undone at start-up:
    // the household stays on its stand-in and no restore runs over its side files.
    std::optional<std::string> restauration_en_suspens;
    std::optional<std::string> avertissement_radio;
    // The protection pass over existing personal data.
    bool migration_en_cours = false;
    std::optional<std::string> migration_etape;
    std::uint64_t documents_deplaces = 0;
    // Set while work that replaces or erases personal files needs the pass
    // stopped (see PauseEntretien); `fin_migration` tells when a pass ends.
    bool migration_suspendue = false;
    std::condition_variable fin_migration;

    // A copy of the loaded key, or nothing.
    std::optional<Cle32> copie_cle() const {
        std::lock_guard v(mutex);
        return cle;
    }
};

// coffre.json, or nothing when there is none. Failures: "lecture de
// coffre.json: …" or "coffre.json illisible: …".
std::optional<Enregistre> lire_coffre(const fs::path& dossier);
void ecrire_coffre(const fs::path& dossier, const Enregistre& enregistre);
// The file's exact text for a record.
std::string texte_coffre(const Enregistre& enregistre);

struct NouveauCoffre {
    Cle32 cle;
    ModeProtection protection;
};

// A new vault under the code, or under the keychain without one. Refused
// when encrypted data exist that the new key could not open.
NouveauCoffre creer_coffre(const Coffre& coffre, const std::optional<std::string>& code);
Scelle sceller_cle(const Coffre& coffre, const std::string& identifiant, const Cle32& cle,
                   const std::optional<std::string>& code);
Cle32 ouvrir_cle(const Coffre& coffre, const std::string& identifiant, const Scelle& scelle,
                 const std::optional<std::string>& code);
// `scelle`, else `precedent`; the error is that of `scelle`.
Cle32 ouvrir_enregistre(const Coffre& coffre, const Enregistre& enregistre, const std::optional<std::string>& code);

void supprimer_cle_trousseau(Trousseau& trousseau, const std::string& identifiant);
void retirer_biometrie(const fs::path& dossier);
// Removes what a dropped protection kept outside coffre.json; never fails.
void retirer_protection(const Coffre& coffre, const std::string& identifiant, ModeProtection mode);

// The radio files that hold personal data, encrypted when a key is installed.
const std::vector<fs::path>& fichiers_radio_personnels();

// At start-up: opens the vault where no code is needed, or creates one
// under the keychain when there is none and no lock code is set. Every
// failure ends in `erreur`.
void ouvrir_coffre_au_demarrage(Coffre& coffre, bool code_defini);
void installer_cle(Coffre& coffre, const Cle32& cle, ModeProtection protection);
void decharger_cle(Coffre& coffre, std::optional<std::string> message);
// Once the lock code was accepted: opens or creates the vault under it,
// re-seals a keychain or key-file vault under the code, loads the key, then
// calls `recharger`. Every failure ends in `erreur`, with no key loaded.
void completer_au_deverrouillage(Coffre& coffre, const std::string& code, const std::function<void()>& recharger = {});

// The text of an error with its causes, as `erreur` stores it.
std::string texte_erreur(const std::exception& e);

}  // namespace tarvik::app
