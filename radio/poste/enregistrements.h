// The radio station's records (messages, contacts, the shared objects'
// registry) and its status, `StatutPoste`: what the station loop, the Wi-Fi
// link and the station commands work on. The caller keeps the status behind
// its own lock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "radio/magasin_objets.h"
#include "radio/meshtastic/client.h"

namespace tarvik::radio {

// The module's own battery report.
struct BatterieModule {
    std::optional<std::uint8_t> charge;          // percent
    bool secteur = false;                        // on external power
    std::optional<std::uint32_t> autonomie_min;  // estimated minutes left
    std::optional<float> tension_v;              // volts
    std::uint64_t le_ms = 0;                     // when the report came
};

// The module's power status as the station report shows it.
using EtatModule = BatterieModule;

inline constexpr std::uint16_t port_wifi_defaut = 48868;

// One household terminal present on the Wi-Fi group link.
struct TerminalWifi {
    std::uint32_t noeud = 0;
    std::string indicatif;
    std::string adresse;  // its IP address
    std::uint16_t port = 0;
    std::uint64_t vu_le_ms = 0;
    bool a_jour = false;  // its announced digests equal this station's
    bool operator==(const TerminalWifi&) const = default;
};

// The Wi-Fi group link's status, which the link rebuilds on each of its turns.
struct EtatWifiLocal {
    bool actif = false;       // the user's switch
    bool en_service = false;  // the link is open
    bool groupe = false;      // a group key is set
    std::uint16_t port = port_wifi_defaut;
    std::optional<std::string> erreur;
    std::vector<TerminalWifi> terminaux;
    bool operator==(const EtatWifiLocal&) const = default;
};

// One station heard on the radio or the household Wi-Fi (distinct from
// the family plan's contact).
struct Contact {
    std::uint32_t noeud = 0;
    std::string indicatif;
    std::uint64_t vu_le_ms = 0;
    std::optional<std::array<double, 2>> position;  // latitude, longitude
    std::optional<std::string> statut;
    bool pelmun = false;  // the station runs this program
    std::optional<std::uint64_t> position_le_ms;
    std::optional<float> snr;
    std::optional<std::uint8_t> batterie;
    bool secteur = false;
    std::optional<std::uint64_t> batterie_le_ms;
};

struct ReponseRadio {
    std::uint32_t empreinte_index = 0;
    std::vector<std::uint32_t> passages;
    bool refus = false;
    bool operator==(const ReponseRadio&) const = default;
};

// One radio message, sent or received.
struct MessageRadio {
    std::uint64_t id = 0;
    std::uint64_t le_ms = 0;
    std::uint32_t de = 0;
    std::uint32_t vers = 0xFFFFFFFF;  // the whole group
    std::string genre;                // "texte", "statut", "sos", "question", "reponse"
    std::string texte;
    std::optional<std::array<double, 2>> position;
    std::string etat;  // "en-attente" … "recu"
    std::optional<std::string> erreur;
    std::optional<std::uint16_t> question;
    std::optional<ReponseRadio> reponse;
    std::optional<float> snr;
    std::optional<std::uint16_t> numero;
    bool lu = false;
    std::vector<std::uint32_t> recu_par;
    bool operator==(const MessageRadio&) const = default;
};

// When and from whom the station holds a shared object (`de` 0: made
// here), and whether it still has to broadcast it.
struct EntreeRegistre {
    std::uint64_t le_ms = 0;
    std::uint32_t de = 0;
    bool a_diffuser = false;
};

// The module's licensed (radio-amateur) mode, in which it sends in clear.
enum class ModeLicencie { inconnu, oui, non };

struct StatutPoste {
    // From the station files; a reload replaces these.
    std::vector<MessageRadio> messages;         // oldest first
    std::map<std::uint32_t, Contact> contacts;  // one per node, ascending
    MagasinObjets objets = MagasinObjets();
    std::map<std::uint64_t, EntreeRegistre> registre;
    std::uint32_t noeud_identite = 0;  // from identite.json, used while no module gives one
    std::uint64_t dernier_id = 0;      // last MessageRadio id given; only grows

    // The running station's own.
    std::uint16_t compteur_question = 0;
    std::uint16_t compteur_texte = 0;
    std::string port;
    bool connecte = false;
    bool station_de_base = false;
    bool reconnexion = false;
    ModeLicencie mode_licencie = ModeLicencie::inconnu;
    std::optional<std::uint32_t> noeud;  // the module's own node, once known
    std::uint32_t en_attente = 0;
    std::uint64_t temps_disponible_s = 0;
    std::optional<std::string> erreur;
    std::optional<BatterieModule> batterie_module;
    EtatWifiLocal wifi;  // while the station runs
    // As the module reported them; absent until it does.
    std::optional<meshtastic::ReglagesCanal> canal_module;  // its primary channel
    std::optional<Octets> config_lora_module;               // its LoRaConfig message, whole
    std::optional<std::uint64_t> derniere_configuration_ms;
};

}  // namespace tarvik::radio

namespace tarvik::radio {

// One shared map object with its registry entry, as `objets.jsonl` keeps it:
// `objet` is the kind-5 MessageAir encoding in hexadecimal.
struct ObjetEnregistre {
    std::string objet;
    std::uint32_t de = 0;
    std::uint64_t le_ms = 0;
    bool a_diffuser = false;
};

// One file or pack transfer between the household's devices.
struct Transfert {
    std::string id;
    std::uint32_t source = 0;
    std::string indicatif;
    std::string genre;  // "fichier" or "pack"
    std::string offre;
    std::string nom;
    std::string version;
    std::uint64_t octets = 0;
    std::string sha256;
    std::uint32_t pour = 0xFFFFFFFF;
    std::uint64_t fait = 0;
    double debit = 0;
    std::string etat;  // "propose" … "refuse"
    std::optional<std::string> erreur;
    std::uint64_t le_ms = 0;
    std::optional<std::string> chemin;
    bool masque = false;
    // Not saved: a waiting transfer is not started before this time (ms).
    std::uint64_t prochain_essai_ms = 0;
};

struct AppareilConnu {
    std::uint64_t appareil = 0;
    std::string nom;
    std::uint64_t vu = 0;
    std::optional<std::uint64_t> synchro;
};

// The linked-device group of `foyer.json`.
struct GroupeAppareils {
    std::string cle;
    bool actif = false;
    std::string nom;
    std::vector<AppareilConnu> appareils;
};

}  // namespace tarvik::radio
