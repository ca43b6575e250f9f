// The record of an installation under way, installation-en-cours.json:
// what a start-up after a kill reads to finish the installation or roll it
// back. A file of the data folder, hence outside input when read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/mises_a_jour/paquet.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// Under the destination data folder while an installation is under way: the
// manifest, the mode and the destinations, written before the first
// temporary copy and again before the first rename.
inline constexpr std::string_view nom_installation_en_cours = "installation-en-cours.json";

enum class ModeInstallation {
    copie,        // update packages: the package folder is left untouched
    deplacement,  // downloaded packs: files verified where they lie, then moved
};

// One file of an installation under way, as its record lists it.
struct FichierEnCours {
    std::string chemin;
    std::string attendu;
    std::uint64_t octets = 0;
    fs::path source;        // move mode
    bool existait = false;  // something lay at the destination before
    bool operator==(const FichierEnCours&) const = default;
};

struct EnCours {
    bool mise_en_place = false;  // the renames may have begun
    RacinesPaquet racines;
    ModeInstallation mode = ModeInstallation::copie;
    std::vector<std::uint8_t> manifeste;
    std::optional<std::vector<std::uint8_t>> signature;
    std::vector<FichierEnCours> fichiers;
};

fs::path chemin_en_cours(const fs::path& donnees);

// The record's JSON text, and back: anything else than what texte_en_cours
// writes is refused ("enregistrement d'installation illisible").
std::string texte_en_cours(const EnCours& e);
EnCours analyser_en_cours(std::string_view texte);

// Written atomically under e.racines.donnees; read from `donnees` (64 MiB at most).
void ecrire_en_cours(const EnCours& e);
EnCours lire_en_cours(const fs::path& donnees);

}  // namespace tarvik::app
