// EtatOuvertures: the files and links that the system opened with the
// application, queued for the interface, which takes them by command.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commandes/etats.h"
#include "app/interface/pont.h"

namespace tarvik::app {

struct Ouverture {
    std::string id;
    std::string nom;                  // a file's name; empty for a link
    std::optional<std::string> lien;  // a link's full URL
    std::string genre;                // "lien", "sauvegarde" or "gpx"
};

// The item as the interface takes it, keys in their fixed order.
nlohmann::ordered_json vers_json(const Ouverture& o);

struct EtatOuvertures {
    std::mutex mutex;
    std::deque<Ouverture> file;
    // Opened files the interface may read by id; the flag starts false.
    std::map<std::string, std::pair<std::filesystem::path, bool>, std::less<>> fichiers;
    std::uint64_t compteur = 0;
};

// Queues what can be kept of `urls`, in order; every URL uses up an id,
// kept or not. `domaine`: the maker's web domain (empty: no https link is
// recognised). The caller holds the state's mutex. Returns the number queued.
std::size_t mettre_en_file(EtatOuvertures& etat, const std::vector<std::string>& urls, std::string_view domaine);

// The run event: queues one batch under the lock, then emits `ouverture`
// (null) once when anything was queued.
void recevoir_ouvertures(const Etats& etats, PontInterface* pont, const std::vector<std::string>& urls,
                         std::string_view domaine);

// The maker's web domain this build recognises links on.
std::string_view domaine_liens();

// The largest opened file `lire_ouverture` hands over: the answer is held
// in memory whole, so a larger file is refused rather than read.
inline constexpr std::uint64_t taille_max_ouverture = 1ull << 30;

// The command bodies. `prendre` empties the queue and leaves the files
// readable; `lire` reads without the lock held ("Fichier ouvert
// introuvable." for an id without file); `oublier` drops the id's file,
// deleting it when it is a temporary copy, and never fails.
nlohmann::ordered_json prendre_ouvertures(EtatOuvertures& etat);
std::vector<std::uint8_t> lire_ouverture(EtatOuvertures& etat, std::string_view id);
void oublier_ouverture(EtatOuvertures& etat, std::string_view id);

}  // namespace tarvik::app
