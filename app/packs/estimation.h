// How much of a pack is left to download: the pack's size, what its
// downloads folder still lacks, the free space there and the server's rate.
// Reads the server and the folder, changes nothing and takes no lock of the
// download, so it may run while one is in progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/packs/agent_http.h"
#include "app/packs/etat_packs.h"

namespace tarvik::app {

struct EstimationTelechargement {
    std::uint64_t octets = 0;                // installed size
    std::uint64_t reste = 0;                 // installed bytes still missing
    std::uint64_t telechargement = 0;        // bytes to fetch, compressed copies counted as such
    std::uint64_t reste_telechargement = 0;  // of those, still to fetch
    std::optional<std::uint64_t> libre;      // on the downloads folder's volume
    std::optional<double> debit;             // bytes per second
};

// The largest request of the rate measurement.
inline constexpr std::uint64_t plage_max_debit = 16'777'216;

// `adresse_reglages` is the settings' pack-server address, `territoire` the
// household's code. Erreur "pack inconnu : …", "Aucun serveur de packs
// n'est encore en service.", serveur_packs_injoignable() when the manifest
// cannot be fetched, or "manifeste du pack illisible"; everything else
// degrades to a figure or null.
EstimationTelechargement estimer_telechargement_pack(const EtatPacks& etat, std::string_view id,
                                                     std::string_view adresse_reglages, std::string_view territoire,
                                                     const AgentHttp& agent = agent_estimation,
                                                     std::chrono::steady_clock::duration duree_mesure = duree_mesure_debit);

nlohmann::ordered_json estimation_en_json(const EstimationTelechargement& e);

}  // namespace tarvik::app
