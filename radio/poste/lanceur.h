// The station thread's body: reaches the module the port setting names,
// runs the station loop over it, and when the link is lost either tries
// again after a delay or ends the station. The command channel stays open
// across reconnections; during a delay the launcher is its reader.
#pragma once

#include "radio/meshtastic/port_serie.h"
#include "radio/poste/boucle.h"
#include "radio/poste/ordres.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::radio::poste {

inline constexpr std::uint64_t delai_reprise_ms = 3'000;
inline constexpr std::uint64_t delai_reprise_panne_ms = 15'000;
inline constexpr std::uint64_t delai_reprise_longue_panne_ms = 30'000;
// From this long without a module a retry waits longer, and a series of
// quiet retries gives up.
inline constexpr std::uint64_t duree_panne_ms = 60'000;
inline constexpr std::uint64_t duree_longue_panne_ms = 600'000;
// A module reboots after new settings: a link lost that soon is expected.
inline constexpr std::uint64_t duree_configuration_recente_ms = 60'000;

// "Le Bluetooth n'est pas disponible sur cet appareil."
extern const char* const bluetooth_absent;
// "Choisissez le module Bluetooth dans Paramètres, Messagerie."
extern const char* const module_bluetooth_a_choisir;

// What the station tells whoever started it: nothing once a run has
// started, or the error that ended the station. Only the first counts.
struct RapportDemarrage {
    std::optional<std::string> erreur;
};
using EmetteurRapport = EmetteurOrdres<RapportDemarrage>;

// Reaches a Bluetooth LE module by its identifier.
class ConnecteurBle {
public:
    virtual ~ConnecteurBle() = default;
    // The connected module as the loop's transport. Throws Erreur.
    virtual std::unique_ptr<TransportPoste> connecter(const std::string& identifiant) = 0;
};

struct ContexteLanceur {
    // The module-port setting, trimmed: "wifi", "simulation", "ble:…" or a
    // serial device's path.
    std::string port;
    // What each run of the loop gets. Its clock and its wait for an order
    // also time the delays between attempts.
    ContextePoste& poste;
    RecepteurPoste& ordres;
    std::optional<EmetteurRapport> rapport;
    // The user asked for the station to stay up: a lost link is retried.
    const std::atomic<bool>& maintenu;
    // Told false once the station has ended.
    std::function<void(bool)> en_marche;
    // None on a device without Bluetooth LE.
    ConnecteurBle* ble = nullptr;
    // None opens the device with ouvrir_port_serie.
    std::function<std::unique_ptr<meshtastic::PortSerie>(const std::string&)> ouvrir_port;
    // The stations without a module, each run once; an Erreur ends the
    // station with it.
    std::function<void(ContextePoste&, RecepteurPoste&)> poste_wifi;
    std::function<void(ContextePoste&, RecepteurPoste&)> poste_simulation;
    // Whether the private channel gives the household Wi-Fi its group key.
    std::function<bool()> cle_wifi_disponible;
};

// Runs the station until it ends; the outcome is in the status and on the
// report channel.
void lancer_poste_radio(ContexteLanceur& contexte);

}  // namespace tarvik::radio::poste
