// The routing server: finding the installed road graph and its zones,
// starting valhalla_service as a child on the loopback with a configuration
// written from the graph's own, keeping one alive between calls, and
// turning its answers or refusals into JSON or one sentence.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::carte {

namespace fs = std::filesystem;

// A child process the program started: dropped through tuer_processus_enfant.
struct ProcessusEnfant {
    fs::path journal;           // its log; the pid file lies beside it
    pid_t pid = 0;
    std::optional<int> statut;  // the wait status once it has ended
};

// Ends the child unless it is known to have ended (SIGKILL), reaps it, and
// removes its pid file when that file still names it. Nothing when absent.
void tuer_processus_enfant(std::optional<ProcessusEnfant> enfant);

using Instant = std::chrono::steady_clock::time_point;

// What tests shorten or replace; the program keeps the defaults.
struct ReglagesItineraires {
    std::uint16_t port = 8095;
    std::chrono::milliseconds attente_max{60'000};  // readiness wait
    std::chrono::milliseconds pas{200};             // between two probes
    std::chrono::milliseconds delai_sonde{2'000};   // one probe, whole
    std::chrono::milliseconds delai_requete{120'000};
    std::chrono::milliseconds delai_connexion{30'000};
    std::function<Instant()> maintenant;                     // none: the steady clock
    std::function<void(std::chrono::milliseconds)> attendre;  // none: sleep
    std::optional<fs::path> dossier_travail;  // none: dossier_travail_itineraires()
    std::optional<fs::path> executable;       // for chemin_outil; none: this program
};

struct EtatItineraires {
    EtatItineraires(fs::path racine_, fs::path donnees_, ReglagesItineraires reglages_ = {})
        : racine(std::move(racine_)), donnees(std::move(donnees_)), reglages(std::move(reglages_)) {}

    fs::path racine;   // the server program under outils/
    fs::path donnees;  // road graphs, zones, logs
    ReglagesItineraires reglages;
    // The name shown for the pack whose witness is that data-relative path;
    // none known: the zone's own id is shown. Set by the start-up from the catalogue.
    std::function<std::optional<std::string>(std::string_view temoin)> nom_pack;

    // Lock order: processus_verrou, then utilisation_verrou.
    std::mutex processus_verrou;
    std::optional<ProcessusEnfant> processus;
    std::mutex utilisation_verrou;
    std::optional<Instant> derniere_utilisation;  // none: no server used since the last stop

    Instant maintenant() const;
};

// Takes the server out of the state and ends it, then forgets the last use.
// An installation calls it before replacing the road graph or the program.
void arreter_service_itineraires(EtatItineraires& etat);

// The first of the known tile folders that is a folder with a regular file
// "valhalla.json" beside it; nothing when none is installed.
std::optional<fs::path> dossier_tuiles_itineraires(const fs::path& donnees);

// The ids, sorted, of the zone files that another zone of the same network
// supersedes with a greater build stamp. The stamp is the rest, trimmed, of
// the first line beginning "Construction du graphe : "; the network is its
// first word, or for a zone without a stamp "us" for a name beginning
// "us-" and "reseau" otherwise. Names beginning "." or not UTF-8 are
// skipped; an entry that is not UTF-8 text counts as empty; an unreadable
// folder gives none.
std::vector<std::string> zones_perimees(const fs::path& zones);

// The witness of a routing zone in the catalogue: "carte/itineraires/reseau/zones/<id>".
std::string temoin_zone_itineraires(std::string_view id);

// The sentence asking to download again the packs of the superseded zones
// of the installed graph; none when nothing is out of date.
std::optional<std::string> zones_itineraires_des_packs(
    const fs::path& donnees, const std::function<std::optional<std::string>(std::string_view temoin)>& nom_pack);

// The working folder of the configuration and the server's local sockets:
// "pelmun-valhalla" under $XDG_RUNTIME_DIR, else "pelmun-valhalla-<uid>"
// under the temporary folder. Created 0700; refused when it is a link, not
// a folder, or not the user's.
fs::path dossier_travail_itineraires();
void preparer_dossier_prive(const fs::path& dossier);

// The configuration given to the server: the graph's own with the tile,
// logging, listening and socket keys set; keys sorted at every level,
// two-space indent, no final line break.
std::string configuration_valhalla(const nlohmann::json& graphe, const fs::path& tuiles, const fs::path& travail,
                                   std::uint16_t port);

// Starts the server when none runs, sends the request to "/<action>" and
// returns its answer; any failure is an Erreur of one sentence (chained
// for the graph's configuration and the start).
nlohmann::json appeler_service_itineraires(EtatItineraires& etat, std::string_view action,
                                           const nlohmann::json& requete);

// How the server's answer reads: an error status gives its "error" string
// or "calcul impossible"; a success its body as JSON, or the parser's text.
nlohmann::json lire_reponse_itineraires(long statut, std::string_view corps);

}  // namespace tarvik::carte
