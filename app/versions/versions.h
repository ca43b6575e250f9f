// The desktop self-update: the plugin `versions` (etat, verifier,
// telecharger, installer), its shared state `Ordinateur` and the thread
// that checks the feed on its own in automatic mode.
//
// The feed answers one JSON document per target and architecture:
//   {"version": "0.2.0", "url": "https://.../tarvik", "signature": "<Base64 of a minisign .sig file>"}
// where the signature covers the build at `url`. A document without a
// signature made with the built-in key is refused; the build is verified
// again, byte for byte, once downloaded. 204 means no newer build.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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
    std::chrono::seconds delai_requete{30};
    std::filesystem::path executable;               // replaced by the installation
};

class Ordinateur {
public:
    Ordinateur(ReglagesOrdinateur reglages, bool automatique, std::shared_ptr<PontInterface> pont);

    bool automatique() const { return automatique_; }
    nlohmann::ordered_json etat() const;

    // One check of the feed; false when it failed.
    bool verifier();
    // Downloads and verifies the offered build; throws Erreur on failure.
    nlohmann::ordered_json telecharger();
    // Installs the downloaded build, then asks for a restart.
    nlohmann::ordered_json installer();

    // Stops the program's services (exit clean-up), then restarts it.
    std::function<void()> arreter_services;
    std::function<void()> redemarrer;

private:
    void emettre(const nlohmann::ordered_json& etat) const;
    // The address with {{target}} and {{arch}} filled in.
    std::string adresse_flux() const;

    const ReglagesOrdinateur reglages_;
    const bool automatique_;
    std::shared_ptr<PontInterface> pont_;
    mutable std::mutex mutex_;
    EtatVersion etat_;
    std::optional<MiseAJourProposee> proposee_;
    std::shared_ptr<const Octets> telechargee_;
};

// The body of the thread `versions`: checks 30 s after start (looking at
// the clock each minute), then 6 h after a success, 10 min after a failure.
[[noreturn]] void verifier_version_bloquant(std::shared_ptr<Ordinateur> ordinateur);

// The processor architecture as the feed names it ("x86_64", "aarch64").
std::string architecture_du_programme();

// Registers `Ordinateur` (a second registration is dropped), the plugin,
// and in automatic mode starts the thread `versions`.
void preparer_plugin_versions(Noyau& noyau, ReglagesOrdinateur reglages, bool automatique,
                              std::function<void()> arreter_services, std::function<void()> redemarrer);

}  // namespace tarvik::app
