// The allocation profile: "dotation.json" dropped in the data folder sets
// the device up for its holder at the next start (private radio channel,
// call sign, dedicated-mode request, packs to install), and the outcome is
// written step by step to "dotation-resultat.json" beside it.
//
// The private-channel service and the pack download are reached through
// ServicesDotation, so that the whole algorithm lives here whichever of
// them this program has. A profile is applied whole or not at all: one that
// asks for a service this program lacks is left in place, untouched, for a
// version that can apply it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commandes/etats.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr std::string_view nom_fichier_dotation = "dotation.json";
inline constexpr std::string_view nom_resultat_dotation = "dotation-resultat.json";

// Every key is optional; unknown keys are ignored, a key given twice is an error.
struct Dotation {
    std::string titulaire;
    std::string canal;      // a private-channel link
    std::string indicatif;  // the station's call sign
    std::vector<std::string> packs;
    std::string serveur_packs;  // blank: the usual choice of server
    bool mode_dedie = false;
};

// The profile's JSON text (white space around the value only). Throws the
// reader's Erreur: malformed text, a duplicate key, a value of the wrong kind.
Dotation dotation_depuis_texte(std::string_view texte);

struct TelechargementDotation {
    std::string pack;
    std::string etat;
};

// The record of "dotation-resultat.json".
struct ResultatDotation {
    std::string titulaire;
    std::optional<std::string> canal;  // none: no channel step, or it failed
    std::string indicatif;             // the call sign set, else empty
    std::optional<std::string> mode_dedie;
    std::vector<TelechargementDotation> telechargements;
    std::vector<std::string> erreurs;
    bool termine = false;
};

// Pretty-printed with two spaces, keys in record order.
std::string texte_resultat_dotation(const ResultatDotation& resultat);
// Replaces "dotation-resultat.json" in `donnees` (0600: it names the
// holder). A failure is ignored: the result is a report, not the work.
void ecrire_resultat_dotation(const fs::path& donnees, const ResultatDotation& resultat) noexcept;

struct CanalPrive {
    std::string nom;
    std::string empreinte;
};

struct InstallationPack {
    std::uint64_t fichiers = 0;
    std::uint64_t octets = 0;
};

// The services a profile needs beyond the settings. An empty member means
// this program does not have that service. Failures are thrown as Erreur.
struct ServicesDotation {
    // Joins the channel of a link, accepting a link for any radio region.
    std::function<void(const std::string& lien)> appliquer_lien_canal;
    // Sets the radio preset the link carries.
    std::function<void(const std::string& lien)> regler_prereglage_radio;
    // The channel now in force; none when there is none to describe.
    std::function<std::optional<CanalPrive>()> decrire_canal_prive;
    // Whether the territory's pack list holds `pack` as installed (a pack
    // the list does not hold is not installed).
    std::function<bool(const std::string& pack, foyer::Territoire territoire)> pack_installe;
    // Downloads and installs one pack like the interface's download does
    // (same refusals, events and one-at-a-time rule), from `serveur` when
    // given, else from the usual server.
    std::function<InstallationPack(const std::string& pack, const std::optional<std::string>& serveur)> installer_pack;
};

class PontInterface;

// The services of this program that `etats` allows: the packs' state
// answers pack_installe and, with the settings and the household, installs
// packs through the interface's download, its events sent through `pont`.
ServicesDotation services_dotation(const Etats& etats, std::shared_ptr<PontInterface> pont);

// Everything the profile thread works with; it owns its share of each state.
struct ContexteDotation {
    fs::path donnees;
    std::shared_ptr<EtatParametres> parametres;
    std::shared_ptr<foyer::EtatFoyer> foyer;
    ServicesDotation services;
};

// From the registered shared states, with this program's services. A
// missing state is an internal error.
ContexteDotation contexte_dotation(const Etats& etats, fs::path donnees, std::shared_ptr<PontInterface> pont);

// Whether a profile waits in `donnees`: a regular file, links followed.
bool dotation_en_attente(const fs::path& donnees);

// Body of the start-up thread: reads "dotation.json" when it may be trusted
// (a regular file of the running user that group and others cannot write),
// removes it once it is read and understood, and applies it. Everything it
// has to say goes into the result file.
void lire_dotation(const ContexteDotation& contexte);

// Applies one profile in order (channel, call sign, dedicated mode, packs),
// rewriting the result file as it goes; `termine` turns true at the end.
void appliquer_dotation(const Dotation& dotation, const ContexteDotation& contexte);

}  // namespace tarvik::app
