// Named places (cities, towns, villages, hamlets and the other kinds the
// packs index) found by name in the place packs under `carte/`, and the
// choice of those packs by territory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::carte {

// `lieux.sqlite` then `lieux-*.sqlite` of `carte/` in name order, never
// `lieux-europe.sqlite`; only regular files.
std::vector<std::filesystem::path> bases_lieux(const std::filesystem::path& donnees);

// The place files a household of `territoire` searches, in the same order.
std::vector<std::filesystem::path> bases_lieux_du_territoire(const std::filesystem::path& donnees,
                                                             foyer::Territoire territoire);

// The words of the text, case kept, each as a quoted prefix phrase.
std::vector<std::string> mots_lieux(std::string_view texte);

struct LieuTrouve {
    std::string nom;
    std::string genre;
    double lon = 0;
    double lat = 0;
    std::int64_t rang = 0;
    std::optional<std::int64_t> population;
};

struct Lieu {
    std::string nom;
    std::string genre;
    double lon = 0;
    double lat = 0;
};

nlohmann::ordered_json lieu_en_json(const Lieu& lieu);

// Stable: rank, then population (unknown last), then shorter names.
void trier_lieux(std::vector<LieuTrouve>& lieux);

// At most 15 rows of one place database for `requete` (the joined words of
// `mots_lieux`), in the final order. SQLite errors are thrown.
std::vector<LieuTrouve> chercher_lieux(base::Connexion& connexion, const std::string& requete);

Erreur index_lieux_absent();

// Every file of the territory merged: sorted, the same name within 0.0001
// degree kept once, 15 places at most. Empty without a word, before any
// file is looked for.
std::vector<Lieu> rechercher_lieux(const std::filesystem::path& donnees, foyer::Territoire territoire,
                                   std::string_view texte);

}  // namespace tarvik::carte
