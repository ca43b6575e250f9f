// What this device knows of the household it is linked to: the group record
// of radio/foyer.json (the household key, the sync switch, this device's
// name, the devices met), the open invitation, the link read and not yet
// accepted, the running sync service, when each device was last heard and
// the last sync error. Each field has its own lock; when several are
// needed they are taken in the order groupe, vus, the household database,
// erreur, and `service` before `vus`; `invitation` is taken alone.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/appareils_lies/charge.h"
#include "moteur/commun/secret.h"
#include "moteur/foyer/ouverture.h"
#include "radio/poste/enregistrements.h"
#include "radio/reseau/appairage.h"
#include "radio/reseau/config_reseau.h"
#include "radio/reseau/session_foyer.h"

#include <nlohmann/json.hpp>

namespace tarvik::app {

namespace fs = std::filesystem;

// The group record and its devices, kept as compact JSON with their keys in
// order (the vault's own record is app::Enregistre).
namespace appareils_lies {
using Enregistre = radio::GroupeAppareils;
using AppareilConnu = radio::AppareilConnu;
}  // namespace appareils_lies

inline constexpr std::size_t caracteres_max_nom_local = 40;
// A device heard this recently is shown as reachable.
inline constexpr auto duree_joignable = std::chrono::seconds(16);


// The invitation this device shows; its pairing thread ends on `arret`.
struct Invitation {
    radio::reseau::IssueInvitation etat;
    std::string numero;
    // Both carry the household key: kept only here, wiped when the invitation goes.
    OctetsSecrets lien;
    OctetsSecrets qr_svg;
    std::uint64_t expire = 0;  // ms since 1970
    RoleInvitation role = RoleInvitation::foyer;
    std::uint16_t port = 0;  // the pairing socket's bound port
    std::shared_ptr<std::atomic<bool>> arret = std::make_shared<std::atomic<bool>>(false);
    std::thread fil;
};

struct ServiceSynchro {
    Cle32 cle;
    std::shared_ptr<std::atomic<bool>> arret = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> fini = std::make_shared<std::atomic<bool>>(false);
    // A stop shuts the sessions in progress down instead of waiting for their time-outs.
    std::shared_ptr<radio::reseau::SessionsEnCours> sessions = std::make_shared<radio::reseau::SessionsEnCours>();
    std::thread fil;
};

// The clocks of the service, injected by tests.
struct HorlogeLiaison {
    std::function<std::chrono::steady_clock::time_point()> monotone;
    std::function<std::uint64_t()> ms;  // wall clock, ms since 1970
    std::function<void(std::chrono::milliseconds)> dormir;
};
HorlogeLiaison horloge_liaison_systeme();

// What the linked devices take from the rest of the program.
struct ServicesLiaison {
    std::shared_ptr<foyer::EtatFoyer> foyer;
    std::function<std::string()> indicatif;                 // the station call sign
    std::function<std::optional<std::string>()> nom_groupe;  // the private channel's name
    std::function<void(std::string_view)> emettre;          // events without payload
    radio::reseau::ConfigReseau reseau;
    HorlogeLiaison horloge = horloge_liaison_systeme();
    // Called between the steps of a switch to another household; a test
    // throws there to leave the files as a kill at that step would.
    std::function<void(std::string_view)> etape;
};

struct EtatLiaison {
    EtatLiaison() = default;
    EtatLiaison(const EtatLiaison&) = delete;
    EtatLiaison& operator=(const EtatLiaison&) = delete;
    // A core dropped without the exit's clean-up still stops its threads.
    ~EtatLiaison();

    fs::path chemin;  // radio/foyer.json
    ServicesLiaison services;
    std::atomic<bool> synchro_demandee{false};

    std::mutex verrou_groupe;
    std::optional<appareils_lies::Enregistre> groupe;
    std::mutex verrou_invitation;
    std::optional<Invitation> invitation;
    std::mutex verrou_en_attente;
    std::optional<Charge> en_attente;
    // The name the user gave this device while joining; empty: the one it has.
    std::string nom_en_attente;
    std::mutex verrou_service;
    std::optional<ServiceSynchro> service;
    std::mutex verrou_vus;
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> vus;
    // By device number: the rows this device sent it twice, each time under
    // the same stamp, so that it keeps them aside (under verrou_vus).
    std::map<std::uint64_t, std::uint64_t> non_prises;
    // By device number: the time of a session served before the device's
    // first announcement put it in the record (under verrou_vus).
    std::map<std::uint64_t, std::uint64_t> synchro_sans_fiche;
    // By device number: the rows received from it so far in the session in
    // progress, shown while a long first sync runs (under verrou_vus).
    std::map<std::uint64_t, std::uint64_t> recues_en_cours;
    std::mutex verrou_erreur;
    std::optional<std::string> erreur;
};

// The state of the data folder's radio/foyer.json (an absent, locked or
// malformed file gives no group record); the service is not started.
std::shared_ptr<EtatLiaison> charger_etat_liaison(const fs::path& donnees, ServicesLiaison services);

// After an unlock: the record read again replaces the held one, then the
// service is brought in line with it.
void recharger_liaison(EtatLiaison& etat);
// After a restore: the same, but a record with sync on is saved with sync
// off, and `erreur` says why; the restored rows would otherwise be undone
// by the other devices' newer versions at the next session.
void reprendre_liaison_apres_restauration(EtatLiaison& etat);

// A copy of the group record, taken under its lock.
std::optional<appareils_lies::Enregistre> groupe_courant(EtatLiaison& etat);

// The record's trimmed name, else the call sign's first 40 characters, else "Ordinateur".
std::string nom_appareil_local(EtatLiaison& etat);

// Writes the record (none: removes the file) through the protected-folder
// writer, then holds it. While the household database is the in-memory
// stand-in, or the folder is locked, fails with "Données personnelles
// verrouillées : déverrouillez Tarvik." and writes nothing.
void enregistrer_groupe(EtatLiaison& etat, std::optional<appareils_lies::Enregistre> groupe);

// The same checks and writer as enregistrer_groupe, to another path; holds nothing.
void ecrire_groupe(EtatLiaison& etat, const fs::path& chemin, const appareils_lies::Enregistre& groupe);

// Where a switch to another household keeps the new record while the old
// household's rows are erased: radio/foyer.json.rejoint.
fs::path chemin_changement_foyer(const EtatLiaison& etat);
// Finishes a switch that a stop cut short: when that record is there and
// the household database is open, stops the sync service, erases the rows,
// then moves the record over radio/foyer.json and holds it. A locked
// folder or database leaves it for the next unlock (false).
bool achever_changement_foyer(EtatLiaison& etat);

// Takes the invitation out, stops its pairing thread and waits for it.
void fermer_invitation(EtatLiaison& etat);

// Starts, keeps or stops the sync service so that it runs exactly when a
// record with sync on and a 32-byte key exists.
void lancer_synchro_foyer(EtatLiaison& etat);

// Stops the sync service and waits for it; the next lancer_synchro_foyer starts it again.
void arreter_synchro_foyer(EtatLiaison& etat);

// Closes the invitation, then stops the sync service and waits for it; the
// sessions in progress are cut, so it returns promptly.
void arreter_liaison_foyer(EtatLiaison& etat);

// The 32 bytes of a record's key, or nothing when it does not decode to exactly 32.
std::optional<Cle32> cle_du_groupe(std::string_view cle);
// 32 bytes as unpadded base64url.
std::string texte_cle_groupe(const Cle32& cle);

// Stores the error's text as `erreur`, then emits liaison-maj.
void noter_erreur_synchro(EtatLiaison& etat, const std::string& texte);
void effacer_erreur_synchro(EtatLiaison& etat);
// Emits foyer-maj when rows were applied, then liaison-maj.
void signaler_maj_foyer(EtatLiaison& etat, std::uint64_t appliquees);
// After a completed session with `appareil`: its last sync time is now.
void noter_synchro(EtatLiaison& etat, std::uint64_t appareil);
// After a completed session with `appareil`: how many of the rows sent to it
// it had already been sent, unchanged, in the session before.
void noter_non_prises(EtatLiaison& etat, std::uint64_t appareil, std::uint64_t nombre);

// The view the linked-device commands answer with.
nlohmann::ordered_json vue_liaison(EtatLiaison& etat);

}  // namespace tarvik::app
