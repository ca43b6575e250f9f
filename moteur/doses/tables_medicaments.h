// The embedded medicine tables: the correspondence table (United States
// generic names with their foreign names, US brands and dispensing status),
// the substance table (English substance names with their synonyms) and the
// French base list of the medicines the assistant recognises.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::doses {

// United States dispensing status; the order is the stored discriminant.
enum class Delivrance : std::uint8_t { sans_ordonnance, sur_ordonnance, les_deux, non_commercialise, a_verifier };

// "sans-ordonnance" ... "a-verifier"; nothing for any other word.
std::optional<Delivrance> delivrance_du_mot(std::string_view mot);
std::string_view mot_delivrance(Delivrance d);

// A name and its tokens: the name folded by `replier_accents`, split on spaces.
struct NomMedicament {
    std::string nom;
    std::vector<std::string> jetons;
};

std::vector<std::string> jetons_nom(std::string_view nom);

// The items of a list cell: split on "|", trimmed, empty items dropped.
std::vector<std::string> elements_liste(std::string_view cellule);

struct LigneCorrespondance {
    std::string generique_us;
    std::string rxcui;
    std::string termes_etrangers;
    std::string marques_us;
    Delivrance delivrance = Delivrance::a_verifier;
    std::string date_verification;
};

struct Correspondance {
    std::string generique_us;
    std::vector<std::string> marques_us;
    std::string date_verification;
    // The generic name, then the US brands, then the foreign terms. A name
    // that folds to nothing is left out: it could never be matched.
    std::vector<NomMedicament> noms;
    std::optional<std::string> rxcui;
    Delivrance delivrance = Delivrance::a_verifier;
};

struct LigneSubstance {
    std::string substance;
    std::string noms;  // the whole list cell
};

// The readable rows of a table text (header line first, columns matched by
// name); a line that cannot be read is skipped.
std::vector<LigneCorrespondance> lire_lignes_correspondance(std::string_view texte);
Correspondance correspondance_de(const LigneCorrespondance& ligne);
std::vector<LigneSubstance> lire_lignes_substance(std::string_view texte);

// The embedded tables, in file order, built on first use.
const std::vector<Correspondance>& correspondances();
const std::vector<LigneSubstance>& substances();

struct MedicamentDeBase {
    std::string_view nom_affiche;
    std::span<const std::string_view> noms;       // lower case, accent-free
    std::span<const std::string_view> cles_bdpm;  // keys of the French database's compositions
};

// The 61 rows of the French base list, in order.
std::span<const MedicamentDeBase> medicaments_de_base();
// The extra names of the French lexicon's "iode" and oral rehydration groups.
std::span<const std::string_view> noms_iode_supplementaires();
std::span<const std::string_view> noms_rehydratation_supplementaires();
inline constexpr std::string_view nom_affiche_rehydratation = "sels de réhydratation orale";

}  // namespace tarvik::doses
