// The French public medicine database (four tab-separated text files under
// bibliotheque/bdpm of the data folder) as an in-memory index of the
// medicinal products, and the French equivalents of the medicines a
// question names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moteur/doses/tables_medicaments.h"

namespace tarvik::doses {

namespace fs = std::filesystem;

struct SpecialiteBdpm {
    std::string cis;
    std::string denomination;
    std::string forme;
    std::string voies;
    std::string statut_amm;
    std::string etat_commercialisation;
    std::string titulaires;
    std::vector<std::string> compositions;
    std::vector<std::string> compositions_repliees;
    std::vector<std::string> conditions;
    std::optional<std::pair<std::string, std::string>> generique;  // group label, generic type
    bool surveillance_renforcee = false;
};

struct IndexBdpm {
    std::vector<SpecialiteBdpm> specialites;
    std::optional<std::string> mise_a_jour;  // "dd/mm/yyyy"
};

struct EquivalentFrance {
    std::string cite;
    std::string nom_france;
    std::uint64_t commercialisees = 0;
    std::uint64_t sans_ordonnance = 0;
    std::vector<std::string> exemples;
    std::vector<std::string> conditions;
    std::optional<std::string> mise_a_jour;
};

// The file's bytes as UTF-8 text: a UTF-8 byte-order mark dropped, valid
// UTF-8 as it is; otherwise UTF-16LE or UTF-16BE by their mark, else
// windows-1252; malformed sequences become U+FFFD. A read failure is "lecture de <chemin>".
std::string lire_fichier_bdpm(const fs::path& chemin);
std::string texte_bdpm(std::string_view octets);

// A line's fields: trailing CRs dropped, split on TAB, each field trimmed.
std::vector<std::string> champs_tabules(std::string_view ligne);

// The texts of the four files; the conditions and generic groups may be absent.
struct TextesBdpm {
    std::string compositions;
    std::optional<std::string> conditions;
    std::optional<std::string> generiques;
    std::string specialites;
};
IndexBdpm indexer_bdpm(const TextesBdpm& textes);

// The index of <donnees>/bibliotheque/bdpm, or nothing when its compositions
// or products file cannot be read.
std::optional<IndexBdpm> charger_bdpm(const fs::path& donnees);

// The calendar date (UTC) of a modification time, "dd/mm/yyyy"; nothing
// before 1970.
std::optional<std::string> date_bdpm(std::int64_t secondes_depuis_1970);

// One record per base-list row that the folded question names, in row order.
std::vector<EquivalentFrance> equivalents_france(std::string_view question_repliee, const IndexBdpm& index,
                                                 std::span<const MedicamentDeBase> base);

}  // namespace tarvik::doses
