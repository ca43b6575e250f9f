// The download workers of a pack: up to four threads bring the manifest's
// files into the downloads folder, largest remaining first, continuing
// partial files with range requests, fetching the smaller compressed copy
// when the index offers one, checking every size and digest, reporting
// progress and stopping on cancellation or on the first failure. What was
// written stays, so the next download continues from there.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "app/mises_a_jour/installation.h"
#include "app/mises_a_jour/paquet.h"
#include "app/packs/serveur_packs.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct AgentHttp;

inline constexpr std::string_view message_annulation = "Téléchargement annulé : il reprendra là où il s'est arrêté.";

// The monotonic clock and the sleep of the workers, injected so that tests
// run the waits between attempts at once.
struct HorlogeTelechargement {
    std::function<std::chrono::steady_clock::time_point()> maintenant = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::steady_clock::duration)> dormir = [](std::chrono::steady_clock::duration d) {
        std::this_thread::sleep_for(d);
    };
};

// The progress of a whole pack: (chemin of the file, empty for the reports
// about the whole pack; bytes done; bytes expected), download sizes both.
using RapportPack = std::function<void(const std::string&, std::uint64_t, std::uint64_t)>;

// A file's attempt failed and another follows: (chemin of the file, the
// number of the next attempt, the attempts allowed, the wait before it).
using RapportReprise = std::function<void(const std::string&, unsigned, unsigned, std::chrono::seconds)>;

// The sentence a download ends with when its server stopped answering
// (`statut_http` 0), or kept answering a file with that error status.
Erreur serveur_packs_perdu(long statut_http = 0);

// Non-final reports are held back to one per this interval.
inline constexpr std::chrono::milliseconds intervalle_rapports{400};
// A wait looks at the flags at least this often.
inline constexpr std::chrono::milliseconds pas_attente{200};
// A file fails after this many attempts in a row that brought nothing new.
inline constexpr unsigned tentatives_sans_progres = 8;

// True when the whole wait passed, false as soon as a flag is set.
bool attendre_sauf_annulation(std::chrono::steady_clock::duration duree, const std::atomic<bool>& annuler,
                              const std::atomic<bool>& arret, const HorlogeTelechargement& horloge);

// Brings every file of `manifeste` into `dossier` from `adresse_pack`
// (whose paths the caller has checked). Answers the SHA-256 of each file
// hashed whole while written (fetched from its first byte, or expanded);
// files completed by resuming are not in it. Each failed attempt that is
// followed by another is told to `reprise`. Throws the first failure (a
// file whose server no longer answers: serveur_packs_perdu()), or the
// cancellation sentence once `annuler` is set.
EmpreintesConnues traiter_fichiers_pack(const std::atomic<bool>& annuler, const AgentHttp& agent,
                                        std::string_view adresse_pack, const fs::path& dossier,
                                        const Manifeste& manifeste, const IndexZst& index, const RapportPack& rapport,
                                        const HorlogeTelechargement& horloge = {}, const RapportReprise& reprise = {});

}  // namespace tarvik::app
