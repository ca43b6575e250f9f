// The station loop: the one thread that owns a running radio station. It
// takes the station services' orders, sends the household's messages by
// priority within the airtime budget, reads what the module reports, moves
// the records through their delivery states under the status lock, saves
// them and tells the application. The four kinds of station (serial module,
// Bluetooth LE module, simulated base, Wi-Fi only) share it and differ only
// in their transport.
#pragma once

#include "moteur/commun/horloge.h"
#include "radio/meshtastic/port_serie.h"
#include "radio/poste/enregistrements.h"
#include "radio/poste/liaison_wifi.h"
#include "radio/poste/ordres.h"
#include "radio/poste/reglage_module.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik::radio::poste {

inline constexpr std::uint64_t intervalle_battement_ms = 300'000;
inline constexpr std::uint64_t attente_active_ms = 150;
inline constexpr std::uint64_t attente_calme_ms = 1'000;
inline constexpr std::uint64_t duree_activite_ms = 5'000;
inline constexpr std::uint64_t intervalle_enregistrement_ms = 60'000;
inline constexpr std::uint64_t intervalle_notification_ms = 5'000;

// How the loop reaches its module. Everything else of a run is the loop's.
class TransportPoste {
public:
    virtual ~TransportPoste() = default;
    // False for the household Wi-Fi alone: nothing goes on the air, radio
    // parts take packet id 0 and there is nothing to keep alive or read.
    virtual bool a_un_module() const = 0;
    // Whether the module transmits on a mesh that strangers share: what it
    // sends and hears is then held back while its channel is public.
    virtual bool air_partage() const { return a_un_module(); }
    // Where each ToRadio is written, whole.
    virtual LienModule& lien() = 0;
    // The FromRadio messages the module handed up since the last call, in
    // arrival order. Throws Erreur when the link is lost.
    virtual std::vector<Octets> lire_depuis_radio() = 0;
    // At the end of each turn, once what was read is handled: throws Erreur
    // when the link failed in the middle of a read.
    virtual void finir_tour() {}
    // Keep-alive, every intervalle_battement_ms. Throws Erreur on failure.
    virtual void entretenir() { lien().ecrire_vers_radio(meshtastic::encoder_battement()); }
    // An order to put the module on these settings. Throws Erreur.
    virtual void appliquer_reglage(EtatReglageModule& etat, const ReglageModule& reglage, std::uint64_t maintenant_ms) {
        appliquer_canal_au_module(lien(), etat, reglage, maintenant_ms);
    }
};

// A module behind a serial port: framed writes, and reads of up to 1024
// bytes repeated while a read fills them all.
class TransportSerie : public TransportPoste {
public:
    explicit TransportSerie(meshtastic::PortSerie& port) : port_(port), lien_(port) {}
    bool a_un_module() const override { return true; }
    LienModule& lien() override { return lien_; }
    std::vector<Octets> lire_depuis_radio() override;

private:
    meshtastic::PortSerie& port_;
    LienModuleSerie lien_;
    Octets tampon_;
};

// The station's position as the position sources give it.
struct PositionPoste {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;  // metres
};

struct ContextePoste {
    std::filesystem::path dossier_radio;
    std::string indicatif;
    bool partage_position = false;
    std::uint32_t intervalle_position_min = 10;
    std::string prereglage = "long-fast";
    bool us = false;  // the household's territory is the United States
    // The household's private channel as module settings; called outside
    // the status lock.
    std::function<std::optional<ReglageModule>()> canal_prive;
    // A base station's answerer: (asker, question number, text). Called
    // after the status lock is released.
    std::function<void(std::uint32_t, std::uint16_t, const std::string&)> repondeur;
    std::mutex& verrou;
    StatutPoste& statut;
    // With each new record, then with nothing for a change of the state;
    // called with the status lock released.
    std::function<void(const std::optional<MessageRadio>&)> notifier;
    const std::atomic<bool>& economie;
    std::function<std::optional<PositionPoste>()> position_du_poste;
    // The module's own fix: (report time in s, latitude, longitude, altitude).
    std::function<void(std::uint32_t, double, double, std::int32_t)> noter_position_module;
    // Told once the run has started.
    std::function<void()> signaler_demarrage;
    // Builds the run's Wi-Fi link from whether there is a module and a
    // seed; none gives the link that never opens.
    std::function<std::unique_ptr<LiaisonWifiPoste>(bool, std::uint64_t)> preparer_liaison;
    const Horloge& horloge = horloge_systeme();
    // Given, as the run ends however it ends, each tracked SOS or status it
    // took and never sent, in queue order: an alert must outlive a lost link.
    std::function<void(EnvoyerSuivi)> rendre_suivi;
    // The wait for the next order; none gives the channel's timed receive.
    std::function<std::optional<OrdrePoste>(RecepteurPoste&, std::uint64_t)> attendre_ordre;
};

// Runs the station until Arreter or the channel's close (returns), or a
// write, read or save failure (throws its Erreur).
void faire_tourner_poste(ContextePoste& contexte, TransportPoste& transport, RecepteurPoste& ordres);

}  // namespace tarvik::radio::poste
