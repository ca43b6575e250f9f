// The crash-report client: error and panic reports sent as JSON over HTTPS
// to the crash-report service named by a connection string
// "https://<key: 32 hex digits>@<host>[:port]/<project: 16 digits>".
//
// Reports go out on a sender thread of the client's own, so no caller
// waits on the network; a panic is sent at once, with a short time limit,
// since the process ends right after. While the process-wide switch
// `rapports_desactives` is set, every report is dropped. Reports never carry
// the machine's host name, and the user's home folder is written "~".
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace tarvik::app {

// Set while crash reports are switched off (marker file rapports-arretes).
extern std::atomic<bool> rapports_desactives;

struct ReglagesRapports {
    std::string connexion;  // empty: the client sends nothing
    std::string version = "tarvik@0.1.63";
    std::string environnement = "production";
    std::size_t traces_max = 100;
    std::string couche = "natif";  // the interface's own reports say "interface"
    std::optional<std::string> dossier_personnel;  // written "~" in reports
};

// Where a connection string sends its reports.
struct DestinationRapports {
    std::string adresse;  // "<scheme>://<host>[:port]/api/<project>/rapports"
    std::string cle;
};

// Reads a connection string; an invalid one throws Erreur. Plain http is
// accepted only towards the loopback, where nothing leaves the machine.
DestinationRapports lire_connexion_rapports(const std::string& connexion);

class ClientRapports {
public:
    explicit ClientRapports(ReglagesRapports reglages);
    ~ClientRapports();
    ClientRapports(const ClientRapports&) = delete;
    ClientRapports& operator=(const ClientRapports&) = delete;

    bool actif() const { return destination_.has_value(); }

    // A breadcrumb kept with the next reports (the newest `traces_max`).
    void ajouter_trace(const std::string& categorie, const std::string& message);
    // Queues an error report.
    void signaler_erreur(const std::string& message);
    // Sends a panic report now, waiting at most `limite`.
    void signaler_panique(const std::string& message, std::chrono::milliseconds limite = std::chrono::seconds(2));
    // Waits until every queued report has been handled (tests, orderly exits).
    bool vider(std::chrono::milliseconds limite);

    // The report as it would be sent, or nothing when the switch drops it.
    std::optional<nlohmann::json> evenement(const std::string& niveau, const std::string& message) const;

private:
    void boucle_envoi();
    bool envoyer(const nlohmann::json& evenement, std::chrono::milliseconds limite) const;
    std::string nettoyer(std::string texte) const;

    ReglagesRapports reglages_;
    std::optional<DestinationRapports> destination_;

    mutable std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<nlohmann::json> file_;
    std::deque<nlohmann::json> traces_;
    bool en_envoi_ = false;
    bool arret_ = false;
    std::thread envoi_;
};

// Starts the process-wide client and reports uncaught exceptions through it
// before the process ends with status 101. Called once, before any thread.
ClientRapports& demarrer_rapports(ReglagesRapports reglages);
// The process-wide client, or nullptr before demarrer_rapports.
ClientRapports* client_rapports();

}  // namespace tarvik::app
