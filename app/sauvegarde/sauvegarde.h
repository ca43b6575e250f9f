// Backups: writing one into the exports folder, the status the interface
// shows before offering it, and the restore that puts an archive's data
// back in place all at once or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commandes/etats.h"
#include "app/interface/pont.h"
#include "moteur/base/sqlite.h"
#include "moteur/commun/secret.h"

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr std::size_t phrase_min_caracteres = 10;

// The personal files of the fixed list, relative to the data folder, in archive order.
const std::vector<std::string>& fichiers_sauvegardes();

// The personal document files of import-personnel (registry included,
// index and side files left out), sorted; an unreadable folder gives none.
std::vector<fs::path> lister_fichiers_personnels(const fs::path& donnees);

// Names of side files (writers, encryptions, copies, restores), never documents.
bool nom_annexe(std::string_view nom);

// The household setting derniere_sauvegarde. The caller holds EtatFoyer's lock.
std::optional<std::string> date_derniere_sauvegarde(base::Connexion& connexion);
void noter_derniere_sauvegarde(base::Connexion& connexion, const std::optional<std::string>& date);

// The archive's name for a creation date "YYYY-MM-DD HH:MM:SS":
// tarvik-sauvegarde-YYYYMMDD-HHMMSS.tarvik, with "-2", "-3"... before the
// extension when `rang` is above 1.
std::string nom_sauvegarde(std::string_view cree_le, unsigned rang = 1);

struct SauvegardeEcrite {
    fs::path chemin;
    std::uint64_t octets = 0;
    std::string cree_le;
    nlohmann::ordered_json en_json() const;
};

SauvegardeEcrite ecrire_sauvegarde(std::string_view phrase, bool documents, const Etats& etats);
nlohmann::ordered_json etat_sauvegarde(const Etats& etats);

// Gives the database a new device number in synchro_horloge, when it has that table.
void renouveler_numero_appareil(const fs::path& chemin, const Cle32& cle);

struct SauvegardeRestauree {
    std::string cree_le;
    std::optional<std::uint64_t> documents;  // none: the backup carried none
    std::uint64_t fichiers = 0;
    nlohmann::ordered_json en_json() const;
};

// The data folder's key; refused when the folder is not protected or locked.
Cle32 cle_donnees_ouverte(const fs::path& donnees);

// The whole restore from the framed body (u32 LE length, {"phrase": ...}, archive).
// `pont` receives the reopened household's territory announcement.
SauvegardeRestauree restaurer_sauvegarde(const std::vector<std::uint8_t>& corps, const Etats& etats,
                                         PontInterface* pont);

}  // namespace tarvik::app
