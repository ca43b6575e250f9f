// Downloading and installing one pack of the catalogue: its signed
// manifest fetched and checked in memory first, the files brought into the
// pack's downloads folder by the workers, then the servers that may hold a
// replaced file stopped and the files moved into place. One download at a
// time in the whole program; the interface's command and the allocation
// profile both come through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/mises_a_jour/installation.h"
#include "app/packs/agent_http.h"
#include "app/packs/etat_packs.h"
#include "app/packs/transfert.h"
#include "moteur/foyer/ouverture.h"

namespace tarvik::app {

class Etats;
class PontInterface;

// The household's territory code; "fr" when the setting is absent, unknown
// or unreadable (the in-memory stand-in included: it holds no setting).
std::string code_territoire_foyer(foyer::EtatFoyer& etat);

// What a download needs beyond the packs' state; tests replace each part.
struct ServicesTelechargement {
    // Stops the language-model servers, then the routing server.
    std::function<void()> arreter_serveurs;
    // Sends an event to the interface (progression-pack, progression-mise-a-jour).
    std::function<void(std::string_view, const nlohmann::ordered_json&)> emettre;
    AgentHttp agent = agent_telechargement;
    HorlogeTelechargement horloge;
    // Free bytes where the downloads folder lies; nothing when unknown.
    std::function<std::optional<std::uint64_t>(const fs::path&)> place_libre;
    const EditeursDeConfiance* editeurs = nullptr;  // none: the build's trusted publishers
};

// The services of this program: the assistant's and the routing state's
// servers (when registered) and the interface's events through `pont`.
ServicesTelechargement services_telechargement(const Etats& etats, std::shared_ptr<PontInterface> pont);

// Downloads and installs pack `id` from `adresse_fournie` when not blank,
// else from the catalogue's server for `territoire` ("fr", "us", "uk").
// Throws Erreur with the sentence to show; a pack that is coming soon, a
// bundle or a feature never reaches the network nor the one-at-a-time
// rule. A refused signature or path leaves the downloads folder as it was.
Installation telecharger_pack(EtatPacks& etat, std::string_view id, std::string_view adresse_fournie,
                              std::string_view territoire, const ServicesTelechargement& services);

}  // namespace tarvik::app
