// The built-in catalogue of object kinds as far as classification goes: the
// 364 kinds in catalogue order with their family, the name phrases a kind is
// guessed from, and whether their content expires; the stock category a kind
// counts toward, and the kind guessed from a free-text name. Constant data;
// every lookup is pure and never fails.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::objets {

struct ClasseGenre {
    std::string_view genre;
    std::string_view famille;
    // Lower-case French and English name phrases, accents kept, separated by
    // '|' (empty: the kind is never guessed). Unique across kinds.
    std::string_view mots;
    bool perissable;
};

// The rows in catalogue order: the listing order, and the tie-break of the guess.
std::span<const ClasseGenre> classes_genres();

// The row of a kind key (exact bytes), or nullptr.
const ClasseGenre* classe_du_genre(std::string_view genre);
bool est_genre_catalogue(std::string_view genre);
std::optional<std::string_view> famille_du_genre(std::string_view genre);

// "eau", "nourriture", "medicaments", "hygiene" or "energie", or none.
std::optional<std::string_view> categorie_du_genre(std::string_view genre);

// The kind whose phrase begins a word of the lower-cased name, the longest
// phrase winning and "piles" losing to any other kind; `est_eau` answers
// "eau" without reading the name.
std::optional<std::string> genre_depuis_nom(std::string_view nom, bool est_eau = false);

}  // namespace tarvik::objets
