// EtatPartage: what the household's devices exchange over the local Wi-Fi,
// as the sharing service and the sharing commands work on it: the transfer
// list, the offers and terminals seen, this device's pack offers and their
// deliveries, the settings, the server's state and the folders. Built at
// start-up after the radio station's state, read again after an unlock or a
// restore, emptied by the erasure.
//
// Lock order: `verrou` (the state's) before `verrou_reglages`; the change
// notifier is called with neither held.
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
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/chemins/chemins.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/horloge.h"
#include "radio/poste/enregistrements.h"
#include "radio/reseau/noms_fichier.h"
#include "radio/reseau/transfert.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct ReglagesPartage {
    std::uint64_t limite_mo = 100;
    bool reception_auto = true;
    bool operator==(const ReglagesPartage&) const = default;
};
inline constexpr std::uint64_t limite_mo_max = 1073;

// The bytes one terminal fetched of one offer, per path inside the offer
// (empty for a single file), and when it last fetched some.
struct Remise {
    std::map<std::string, std::uint64_t> octets;
    std::uint64_t le_ms = 0;
};

// Where `debit` of a transfer is measured from: restarted by every (re)start.
struct DepartDebit {
    std::chrono::steady_clock::time_point depuis;
    std::uint64_t fait = 0;
};

inline constexpr std::uint16_t port_transferts_defaut = 48869;

// What the server knows of one terminal's catalogue: when it last polled it
// and the offers it answered, none when that poll failed.
struct CatalogueTerminal {
    std::uint64_t le_ms = 0;
    std::optional<std::vector<radio::reseau::Offre>> offres;
};

// Defined by the terminal server (serveur_terminaux.h) and the offers it
// serves (offres_reseau.h).
struct EcouteurTerminaux;
struct SourcesOffres;
struct OffrePack;

struct EtatPartage {
    fs::path dossier;          // radio/partage
    fs::path dossier_recus;    // received files
    fs::path dossier_exports;  // the exports folder

    std::mutex verrou;
    std::vector<radio::Transfert> transferts;
    std::optional<std::string> transfert_en_cours;
    std::shared_ptr<std::atomic<bool>> arret_transfert = std::make_shared<std::atomic<bool>>(false);
    std::map<std::string, DepartDebit> mesures;
    std::map<std::uint32_t, CatalogueTerminal> catalogues;  // per terminal in reach, ascending node
    std::map<std::uint32_t, std::string> terminaux;         // in reach: node, indicatif
    // Where each terminal in reach is (its IP address), for the check of
    // who connects.
    std::map<std::uint32_t, radio::reseau::AdresseSocket> adresses_terminaux;
    std::vector<radio::reseau::Offre> offres_packs;  // this device's, as last listed
    std::map<std::pair<std::string, std::uint32_t>, Remise> remises;  // (offer id, node)
    bool en_service = false;
    std::optional<std::string> erreur;
    // The Wi-Fi group link's UDP port while that link has an address.
    std::optional<std::uint16_t> port_liaison;
    std::atomic<bool> actualiser{false};  // read by the sharing service

    // The terminal server's: its listener, when one runs, and when the next
    // start may be tried after a failure (ms since 1970).
    std::shared_ptr<EcouteurTerminaux> ecouteur;
    std::uint64_t prochain_demarrage_ms = 0;
    std::atomic<bool> arret_serveur{false};  // the program stops
    // What the pack offers are listed from, set at start-up; none: no packs.
    std::shared_ptr<const SourcesOffres> sources_offres;
    // The pack offers as last listed, and when (ms since 1970).
    std::shared_ptr<const std::vector<OffrePack>> packs_offerts;
    std::uint64_t packs_offerts_ms = 0;

    std::mutex verrou_reglages;
    ReglagesPartage reglages;

    // Emits `partage-maj`; may be empty.
    std::function<void()> changement;
};

// The state of the data root and folder: transfers left running come back
// waiting, and reglages.json (missing or unreadable: the defaults).
std::shared_ptr<EtatPartage> charger_etat_partage(const Chemins& chemins);
// After an unlock or a restore: the transfer list and the settings are read
// again and replace the held ones under their locks, then the notifier runs.
void recharger_etat_partage(EtatPartage& etat);
// After an erase: transfers, offers, terminals and deliveries are dropped
// and the settings go back to their defaults.
void oublier_etat_partage(EtatPartage& etat);
// The transfer of that id in the list, or null; the caller holds the lock.
radio::Transfert* chercher_transfert(EtatPartage& etat, std::string_view id);
// A copy of the list, taken under the lock.
std::vector<radio::Transfert> transferts_courants(EtatPartage& etat);
// Calls the notifier, when there is one; the caller holds no lock.
void notifier_partage(EtatPartage& etat);

// reglages.json of `dossier_partage`: the defaults when it is missing or
// does not read as the record.
ReglagesPartage lire_reglages_partage(const fs::path& dossier_partage);
// The record: an object with `limite_mo` (non-negative integer) and
// `reception_auto` (boolean), other keys ignored, or the array of the two.
ReglagesPartage reglages_depuis_json(const nlohmann::json& valeur);
nlohmann::ordered_json reglages_en_json(const ReglagesPartage& reglages);
// Creates the folder, writes compact JSON to reglages.provisoire and renames
// it over reglages.json (in clear: nothing personal).
void ecrire_reglages_partage(const fs::path& dossier_partage, const ReglagesPartage& reglages);

// The whole list to transferts.json through the protected-folder writer.
void enregistrer_transferts(const fs::path& dossier_partage, const std::vector<radio::Transfert>& transferts);
// The same for the background work, which has nobody to answer: saves the
// state's list under the lock the caller holds; a failure becomes the
// sharing state's error, which stays until a save succeeds.
void enregistrer_transferts_signale(EtatPartage& etat);

// Removes `parent`/`nom` with its contents, but only a real folder whose
// resolved path is a direct child of `parent`'s; links are never followed
// (a link met inside is removed as a link). Nothing there: nothing to do.
// A failure throws "suppression de <chemin>: …".
void supprimer_dossier_partiel(const fs::path& parent, const std::string& nom);

// The transfer of a pack fetched from a terminal: its node as 8 lower-case
// hexadecimal digits, "-", the offer's id.
std::string identifiant_transfert_pack(std::uint32_t source, std::string_view offre);

// The bytes of the file received by transfer `id`: only a finished file
// transfer whose path lies inside the received-files folder (links
// resolved, then opened without following one); decrypted when its folder
// is protected. Refused when the file
// is above `taille_max` bytes on disk.
Octets lire_fichier_recu(EtatPartage& etat, std::string_view id, std::uint64_t taille_max = taille_illimitee);

// One of this device's file offers, as offre.json of its folder in envois
// (the folder is named by the id).
struct OffreLocale {
    std::string id;  // 16 lower-case hexadecimal digits
    std::string nom;
    std::uint64_t octets = 0;
    std::string sha256;
    std::uint32_t pour = 0xFFFFFFFF;
    std::uint64_t le_ms = 0;
    bool operator==(const OffreLocale&) const = default;
};
// An offer of the store with its file.
struct OffreListee : OffreLocale {
    fs::path contenu;
    bool chiffre = false;  // contenu in the encrypted-file format, `octets` plain bytes
};
// offre.json: the object of the six keys in any order, or the array of
// their values in order; a key missing, twice or of the wrong type throws.
OffreLocale lire_offre_locale_json(std::string_view texte);
// Compact, keys in the order of the record.
std::string ecrire_offre_locale_json(const OffreLocale& offre);
// An offer folder whose offre.json reads and whose contenu (links followed)
// has exactly `octets` bytes, or is in the encrypted-file format with
// `octets` plain bytes; else nothing.
std::optional<OffreListee> lire_offre_locale(const fs::path& dossier_offre);
// Every offer of the folders of envois, newest first (ties in folder
// order); a missing or unreadable envois gives none.
std::vector<OffreListee> lister_offres_locales(const fs::path& dossier_partage);

inline constexpr std::uint64_t octets_max_offre = 1'073'741'824;
// Publishes a file for the other terminals (`pour` one node, or 4294967295
// for all): refuses an empty content or one above the settings' limit,
// writes the folder (0700), contenu, then offre.json last through
// offre.provisoire, and tells the interface. Under an open protected
// folder contenu is kept encrypted with its key, as received files are;
// a locked one refuses with nothing written.
void publier_offre_locale(EtatPartage& etat, std::string_view nom, std::span<const std::uint8_t> contenu,
                          std::uint32_t pour, const Horloge& horloge = horloge_systeme());

// The server's record of what it served: `octets` of (offre, chemin) to
// `noeud` so far, with the time. A pack's manifest and signature are not
// recorded. False, with nothing recorded, for a single-file offer (empty
// path) whose offre.json is gone: it was withdrawn, the sending stops.
bool noter_envoi(EtatPartage& etat, std::uint32_t noeud, std::string_view offre, std::string_view chemin,
                 std::uint64_t octets, const Horloge& horloge = horloge_systeme());

struct RemiseOffre {
    std::uint32_t noeud = 0;
    std::string indicatif;
    std::uint64_t fait = 0;
    std::uint64_t le_ms = 0;
};
// The deliveries of offer `id`, by node; `nommer` gives a node's radio call
// sign, and a node without one shows as "!" and 8 hexadecimal digits. The
// caller holds the state's lock.
std::vector<RemiseOffre> remises_offre(const EtatPartage& etat, std::string_view id,
                                       const std::function<std::optional<std::string>(std::uint32_t)>& nommer);

}  // namespace tarvik::app
