// What the household's transfer server hands to the work it starts: the
// terminals it can reach on the local Wi-Fi, and the task of the download
// thread (one waiting transfer at a time).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/partage/etat_partage.h"
#include "moteur/commun/secret.h"
#include "radio/reseau/sockets.h"

namespace tarvik::app {

struct EtatPacks;

using OctetsLibres = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;

// A terminal of the station's Wi-Fi link, where its transfer server
// listens (its group link's UDP port + 1).
struct TerminalEnPortee {
    std::string indicatif;
    radio::reseau::AdresseSocket adresse;
    std::uint32_t noeud = 0;
};

// The download thread's task: the transfer, a copy of the server's terminal
// list, the group key, this station's own node number, the transfer's stop
// flag and the sharing state.
struct TacheTelechargement {
    std::string id;
    std::vector<TerminalEnPortee> terminaux;
    OctetsSecrets cle_groupe;
    std::uint32_t noeud = 0;
    std::shared_ptr<std::atomic<bool>> arret;
    std::shared_ptr<EtatPartage> etat;
    // For a pack: the catalogue and the folders it is received into.
    std::shared_ptr<EtatPacks> packs;
    // The free bytes of a folder's volume; empty: the system's count.
    OctetsLibres octets_libres;
};

}  // namespace tarvik::app
