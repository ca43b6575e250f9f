// Erasure of personal data: destroys the vault's key first (every encrypted
// file becomes unreadable whatever happens next), closes the household
// database, removes personal documents from the library index, overwrites
// and removes the personal files, then puts a fresh vault, an empty
// database and default settings in place. It never fails: each step that
// goes wrong adds one warning and the next step runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commandes/etats.h"

namespace tarvik::app {

struct RapportEffacement {
    std::uint64_t fichiers = 0;
    std::uint64_t documents_retires = 0;
    std::vector<std::string> avertissements;

    nlohmann::ordered_json en_json() const;
};

// The caller must not hold the lock of Verrou.
RapportEffacement effacer_donnees(const Etats& etats);

// Removes a tree, overwriting regular files of at most 64 MiB with zeros
// first; links are removed, never followed. With `garder_sommet` a folder
// itself stays (emptied).
void effacer_arborescence(const std::filesystem::path& chemin, bool garder_sommet, RapportEffacement& rapport);

// The four vault files of a folder, securely; stops at the first error.
void effacer_fichiers_coffre(const std::filesystem::path& dossier);

}  // namespace tarvik::app
