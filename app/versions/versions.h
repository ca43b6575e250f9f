// The desktop self-update: the plugin `versions` (etat, verifier,
// telecharger, installer), its shared state `Ordinateur` and the thread
// that checks the feed on its own in automatic mode.
//
// The feed answers one JSON document per target and architecture:
//   {"version": "0.2.0", "url": "https://.../tarvik", "signature": "<Base64 of a minisign .sig file>"}
// where the signature covers the build at `url` and its trusted comment
// names the version ("version:0.2.0"). A newer version whose signature is
// not by the built-in key, or names another version, is a failed check. 204
// means no newer build. The build streams into a private file beside the
// program, is verified from that file, and is renamed over the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/interface/pont.h"
#include "app/noyau/noyau.h"
#include "app/plateforme/contexte.h"
#include "app/versions/signature.h"

namespace tarvik::app {

struct EtatVersion {
    std::string etat;
    std::optional<std::string> version;
    std::uint64_t fait = 0, total = 0;
    std::optional<std::string> message;
    std::uint64_t verifie_le_ms = 0;
};

// The interface's view of the state, keys in the record's order.
nlohmann::ordered_json valeur_etat_version(const EtatVersion& e);

// The build on offer, as the feed described it.
struct MiseAJourProposee {
    std::string version;
    std::string url;
    SignatureMinisign signature;
};

struct ReglagesOrdinateur {
    ReglagesMiseAJour mise_a_jour;
    VersionSemantique version_courante;
    std::string cible = "linux";
    std::string architecture;                       // this build's processor
    // The feed's whole request; a build's connection and its longest silence.
    std::chrono::seconds delai_requete{30};
    std::uint64_t taille_maximale = 1ull << 30;     // of a build
    std::filesystem::path executable;               // replaced by the installation
};

// What the background thread reads and waits with: the monotonic clock
// and a sleep, so that tests run the schedule without waiting.
struct HorlogeVersions {
    std::function<std::chrono::steady_clock::time_point()> maintenant = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::seconds)> dormir = [](std::chrono::seconds d) { std::this_thread::sleep_for(d); };
};

class Ordinateur : public std::enable_shared_from_this<Ordinateur> {
public:
    // Removes a build left half-downloaded or uninstalled by an earlier run.
    Ordinateur(ReglagesOrdinateur reglages, bool automatique, std::shared_ptr<PontInterface> pont);

    bool automatique() const { return automatique_; }
    nlohmann::ordered_json etat() const;

    // One check of the feed; false when it failed.
    bool verifier();
    // Starts the download of the offered build in the background and
    // answers the state at once; during a download, answers the state.
    nlohmann::ordered_json telecharger();
    // Installs the downloaded build, then asks for a restart.
    nlohmann::ordered_json installer();

    // Where a build is downloaded: beside the program, on its file system.
    std::filesystem::path fichier_telechargement() const;

    // Stops the program's services (exit clean-up), then restarts it.
    std::function<void()> arreter_services;
    std::function<void()> redemarrer;

private:
    void emettre(const nlohmann::ordered_json& etat) const;
    // The background download: ends in "prete" or "echec".
    void telecharger_installeur(MiseAJourProposee mise_a_jour);
    // Streams the build into the file and verifies it there; throws Erreur.
    void recevoir_build(const MiseAJourProposee& mise_a_jour, const std::filesystem::path& fichier);
    // The address with {{target}} and {{arch}} filled in.
    std::string adresse_flux() const;

    const ReglagesOrdinateur reglages_;
    const bool automatique_;
    std::shared_ptr<PontInterface> pont_;
    mutable std::mutex mutex_;
    EtatVersion etat_;
    std::optional<MiseAJourProposee> proposee_;
    std::optional<std::filesystem::path> telechargee_;  // the verified build's file
};

// One plugin command by its name; "commande inconnue : <name>" otherwise.
nlohmann::ordered_json aiguiller_commande_versions(Ordinateur& ordinateur, std::string_view commande);

// The schedule of the thread `versions`: the first check 60 s after start,
// then 6 h after a check that did not fail and 10 min after one that
// failed, the clock looked at each minute. `verifier` answers false on failure.
[[noreturn]] void boucle_verifications(const std::function<bool()>& verifier, const HorlogeVersions& horloge);

// The body of the thread `versions`.
[[noreturn]] void verifier_version_bloquant(std::shared_ptr<Ordinateur> ordinateur);

// The processor architecture as the feed names it ("x86_64", "aarch64").
std::string architecture_du_programme();

// The settings this build was given (feed, key, version, processor); the
// program's path is the caller's to add.
ReglagesOrdinateur reglages_ordinateur(const ContexteApplication& contexte);

// Registers `Ordinateur` (a second registration is dropped), the plugin,
// and in automatic mode starts the thread `versions`.
void preparer_plugin_versions(Noyau& noyau, ReglagesOrdinateur reglages, bool automatique,
                              std::function<void()> arreter_services, std::function<void()> redemarrer);

}  // namespace tarvik::app
