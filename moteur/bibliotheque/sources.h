// The source registries: registre.csv of the library (who published each
// reference document, its licence, when it was checked) and the personal
// registry of the user's own documents, both as `Source` rows.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/commun/secret.h"

namespace tarvik::bibliotheque {

namespace fs = std::filesystem;

// The 13 columns, in the order of the files and of the JSON form.
inline constexpr std::array<std::string_view, 13> colonnes_source = {
    "id",      "titre",          "domaine",        "langue", "editeur",          "edition", "licence",
    "conditions", "redistribuable", "url", "date_verification", "fichier", "remarques"};

struct Source {
    std::array<std::string, 13> champs;  // in the order of colonnes_source
    const std::string& operator[](std::string_view colonne) const;
};

nlohmann::ordered_json serialiser_source(const Source& source);

// The rows of a registry's CSV text: a header naming at least the 13
// columns (in any order, others ignored), then one record per row with as
// many fields as the header; empty lines are skipped. A missing column or
// a malformed record throws.
std::vector<Source> sources_du_csv(std::string_view texte);

// The library registry at `chemin`; a file that cannot be opened gives
// "lecture du registre <chemin>" with the system's error.
std::vector<Source> lire_registre_sources(const fs::path& chemin);

// The personal registry of the data folder, decrypted with `cle` when it is
// encrypted; no file: no rows.
std::vector<Source> lire_registre_personnel(const fs::path& donnees, const Cle32* cle);

// The registry's CSV text: the header of the 13 columns, then one record
// per row, fields quoted only when they hold a comma, a double quote, CR or
// LF, every line ended by LF; no rows is the empty text, without a header.
std::string texte_registre(const std::vector<Source>& sources);

// Replaces the personal registry (atomic, mode 0600), encrypted with `cle`
// when one is given; its folder is created when missing.
void ecrire_registre_personnel(const fs::path& donnees, const std::vector<Source>& sources, const Cle32* cle);

}  // namespace tarvik::bibliotheque
