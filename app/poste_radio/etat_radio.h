// EtatRadio: what the radio station knows while it runs (link, module
// battery, contacts, messages, shared map objects), behind the station's
// one lock. The station loop fills it; the notification side only reads
// it, through the snapshot and the copies below, each taken under the lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "radio/poste/enregistrements.h"
#include "radio/poste/ordres.h"
#include "radio/reseau/sockets.h"

#include <functional>
#include <thread>

namespace tarvik::app {

namespace fs = std::filesystem;

using radio::BatterieModule;
using radio::Contact;
using radio::MessageRadio;
using radio::ModeLicencie;
using radio::ReponseRadio;
using radio::StatutPoste;
// When and from whom the station holds an item (`de` 0: its own).
using ReceptionObjet = radio::EntreeRegistre;

// The running station: its order channel's sending end and its thread.
struct PosteEnMarche {
    radio::poste::EmetteurPoste ordres;
    std::thread fil;
    std::shared_ptr<std::atomic<bool>> fini = std::make_shared<std::atomic<bool>>(false);
};

// Lock order: the connection lock, then the slot lock, then the status lock.
struct EtatRadio {
    fs::path dossier_radio;
    std::mutex verrou;  // the status lock
    StatutPoste statut;
    std::atomic<bool> wifi{false};      // the station also works over the household Wi-Fi
    std::atomic<bool> maintenu{false};  // mirrors the marker poste-maintenu

    std::mutex verrou_connexion;  // connecting and stopping never overlap
    std::mutex verrou_poste;      // the slot
    std::optional<PosteEnMarche> poste;
    std::atomic<bool> etats_unis{false};  // the household's territory, read at each connection
    // Raised by a stop: a start still under way gives up between its steps.
    std::shared_ptr<std::atomic<bool>> arret_demande = std::make_shared<std::atomic<bool>>(false);
    std::function<void(bool)> en_marche;  // optional running-state callback
    // The Wi-Fi link's fixed bind address, when one is set (tests, several
    // stations on one machine); its port is the one the report shows.
    std::optional<radio::reseau::AdresseSocket> adresse_wifi;

    ~EtatRadio();
};

// The station state of the data folder's `radio` folder, loaded from its
// files (never fails: what cannot be read counts as absent).
std::shared_ptr<EtatRadio> charger_etat_radio(const fs::path& donnees);
// After an unlock, a restore or an erase: the file-backed lists replace the
// running state's under its lock, in one step; a running station keeps
// everything else and sees them at its next turn.
void recharger_poste_radio(EtatRadio& etat, const fs::path& donnees);

inline constexpr std::uint16_t port_wifi_local = radio::port_wifi_defaut;
using radio::EtatModule;
using radio::EtatWifiLocal;

// The station snapshot the interface shows, members in their JSON order.
struct ApercuPoste {
    bool connecte = false;
    std::string port;
    std::string liaison;
    std::optional<std::uint32_t> noeud;
    std::uint32_t en_attente = 0;
    std::uint64_t temps_disponible_s = 0;
    std::optional<std::string> erreur;
    bool station_de_base = false;
    std::vector<Contact> contacts;  // in the order of comparer_contacts
    EtatWifiLocal wifi;
    ModeLicencie mode_licencie = ModeLicencie::inconnu;
    std::optional<BatterieModule> batterie_module;
    bool reconnexion = false;
    bool maintenu = false;
};

// "wifi", "simulation", "bluetooth" for "ble:…", "usb" for any other
// non-empty port, "" for none.
std::string liaison_du_port(std::string_view port);
nlohmann::ordered_json apercu_en_json(const ApercuPoste& apercu);

// Copies of the whole contact table in ascending node, the station's own
// node included when it is there. The caller holds the station lock.
std::vector<Contact> lister_contacts_poste(const EtatRadio& etat);
// Stations of this program first, then the most recently heard first.
bool comparer_contacts(const Contact& a, const Contact& b);

ApercuPoste apercu_poste_radio(EtatRadio& etat);
// Copies of the newest `n` messages, oldest first.
std::vector<MessageRadio> derniers_messages_radio(EtatRadio& etat, std::size_t n);

// The records in the key order of the station's files; absent values and
// non-finite numbers as null.
nlohmann::ordered_json contact_en_json(const Contact& contact);
nlohmann::ordered_json serialiser_message_radio(const MessageRadio& message);

// How a node is named when its call sign is unknown: "!" and the node in
// lower-case hexadecimal (0x1a2b3c gives "!1a2b3c").
std::string noeud_hexadecimal(std::uint32_t noeud);
// The first contact of `contacts` with that node and a call sign, else the
// hexadecimal name.
std::string nom_expediteur(const std::vector<Contact>& contacts, std::uint32_t noeud);

}  // namespace tarvik::app
