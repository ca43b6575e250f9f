// The built-in catalogue of object kinds: the 364 kinds in catalogue order
// with their family, the name phrases a kind is guessed from, and whether
// their content expires; each kind's sheet of unit figures, upkeep gestures
// and formats; the stock category a kind counts toward, and the kind guessed
// from a free-text name. Constant data; every lookup is pure and never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::objets {

struct ClasseGenre {
    std::string_view genre;
    std::string_view famille;
    // One to five room keys where such an object usually stands, separated by '|'.
    std::string_view pieces;
    // Lower-case French and English name phrases, accents kept, separated by
    // '|' (empty: the kind is never guessed). Unique across kinds.
    std::string_view mots;
    std::optional<std::uint8_t> fiche;  // guide sheet backing the kind's advice
    bool perissable;
};

// Upkeep gesture codes; the number is the code, the text form is the name
// with '-' (see `texte_du_geste`).
enum class CodeGeste : std::uint8_t {
    verifier,
    piles,
    recharger,
    revision,
    remplacer,   // replace that many months after being put into service
    peremption,  // the content keeps that many months
    vidange,
    controle_technique,
};

std::string_view texte_du_geste(CodeGeste code);
std::optional<CodeGeste> geste_du_texte(std::string_view texte);

struct Geste {
    std::optional<std::uint8_t> fiche;  // guide sheet backing the interval
    std::uint16_t mois;
    CodeGeste geste;
};

struct FormatGenre {
    std::optional<double> kcal;
    std::optional<double> volume_l;
    std::string_view cle;
    double poids_g;
    std::optional<std::uint16_t> conservation_mois;
};

// 0 not relevant, 1 useful, 2 important, 3 essential.
struct Utilite {
    std::uint8_t maison;
    std::uint8_t a_pied;
    std::uint8_t voiture;
};

// When a kind has formats, its own kcal, volume and weight are its first
// format's. Unit weights are carried only where the catalogue sheets state
// them. Every kind has usefulness levels: its sheet's, else those of the
// official household kit lists (kits_urgence.h), else 0 in all three.
struct FicheGenre {
    std::optional<double> kcal;
    std::optional<double> volume_l;
    std::string_view genre;
    std::span<const Geste> gestes;
    std::span<const FormatGenre> formats;
    std::optional<double> poids_g;
    Utilite utilite;
};

// The rows in catalogue order: the listing order, and the tie-break of the guess.
std::span<const ClasseGenre> classes_genres();

// The row of a kind key (exact bytes), or nullptr.
const ClasseGenre* classe_du_genre(std::string_view genre);
// The kind's index in `classes_genres()`; its size for a kind outside the catalogue.
std::size_t rang_catalogue(std::string_view genre);
bool est_genre_catalogue(std::string_view genre);
std::optional<std::string_view> famille_du_genre(std::string_view genre);

// The sheet of a kind, or nullptr (unknown kinds and `libre`).
const FicheGenre* fiche_du_genre(std::string_view genre);

// The given format when the kind has it, else the kind's first format; empty
// when the kind has no formats or is unknown.
std::string format_du_catalogue(std::string_view genre, std::string_view format);
std::string format_du_catalogue(const FicheGenre& fiche, std::string_view format);

struct ConservationFormat {
    std::optional<double> kcal;
    std::optional<double> poids_g;
    std::optional<std::uint16_t> mois;
};

// The figures of the format `format_du_catalogue` picks, or of the sheet when
// the kind has no formats; the keeping period falls back on the kind's first
// `peremption` gesture. None for an unknown kind.
std::optional<ConservationFormat> conservation_du_format(std::string_view genre, std::string_view format);
ConservationFormat conservation_du_format(const FicheGenre& fiche, std::string_view format);

// The shortest recurring upkeep interval (neither `remplacer` nor `peremption`).
std::optional<std::uint16_t> intervalle_du_genre(std::string_view genre);
std::optional<std::uint16_t> intervalle_du_genre(const FicheGenre& fiche);

// Index of the first gesture named `nom`; a `peremption` entry never matches.
std::optional<std::size_t> indice_geste(std::string_view nom, std::span<const Geste> gestes);

// Predicates on a kind key; `libre`, the freely described object, is no
// catalogue row but answers each as stated.
bool est_vrac(std::string_view genre);       // counted in bulk; true for `libre`
bool est_achete(std::string_view genre);     // false for the dwelling's supplies, meters, papers, a hiding place
bool est_pese(std::string_view genre);       // false for the five tanks
bool est_cuve(std::string_view genre);
bool jamais_sous_garantie(std::string_view genre);
// Durable equipment that can be under warranty; true for `libre`, false for an unknown key.
bool est_materiel(std::string_view genre);
bool est_electrique(std::string_view genre);  // true for `libre`
bool est_rallonge(std::string_view genre);    // asks for a cord length and cross-section
bool est_contenant(std::string_view genre);   // can hold other objects; true for `libre`

// One kind of the listing the interface receives: its row and sheet joined,
// with the six flags computed.
struct EntreeCatalogue {
    const ClasseGenre* classe;
    const FicheGenre* fiche;
    bool vrac;
    bool materiel;
    bool achete;
    bool electrique;
    bool rallonge;
    bool pese;
};

// One entry per catalogue row, in catalogue order.
std::vector<EntreeCatalogue> entrees_catalogue();

// "eau", "nourriture", "medicaments", "hygiene" or "energie", or none.
std::optional<std::string_view> categorie_du_genre(std::string_view genre);

// The kind whose phrase begins a word of the lower-cased name, the longest
// phrase winning and "piles" losing to any other kind; `est_eau` answers
// "eau" without reading the name.
std::optional<std::string> genre_depuis_nom(std::string_view nom, bool est_eau = false);
// The same kind as a view of the catalogue's own text.
std::optional<std::string_view> genre_du_nom(std::string_view nom, bool est_eau = false);

}  // namespace tarvik::objets
