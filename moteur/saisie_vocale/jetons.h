// The lexical layer of dictated sentences: folded tokens that keep their
// byte offsets in the sentence as dictated, singulars, numbers written in
// digits or in French or English words, months, years, calendar dates,
// preposition classes and the vocabulary of units. Pure functions, safe on
// any thread; the token pattern is compiled once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::saisie_vocale {

struct Jeton {
    std::string texte;       // folded form, which every comparison uses
    std::size_t debut = 0;   // byte offsets into the sentence as dictated
    std::size_t fin = 0;
};

std::vector<Jeton> decouper_jetons(std::string_view phrase);

// Full Unicode lower case, then French accents, æ, œ and ’ folded.
std::string replier_jeton(std::string_view texte);

// A French-style singular: gateaux gateau, bocaux bocal, piles pile.
std::string singulier(std::string_view jeton);

// One token's value, written in digits (decimal comma or point) or as a
// number word.
std::optional<double> nombre_du_mot(std::string_view jeton);

struct Quantite {
    double valeur = 0;
    std::size_t jetons = 1;  // tokens used, at least 1
};

// The spoken or written number that starts at `indice`, read whole:
// "deux cent cinquante", "soixante et onze", "one hundred and fifty",
// "1 000", "deux douzaines", "un et demi".
std::optional<Quantite> lire_quantite(const std::vector<Jeton>& jetons, std::size_t indice);

std::optional<int> mois_du_mot(std::string_view jeton);
// Four ASCII digits from 2000 to 2100.
std::optional<int> annee_du_mot(std::string_view jeton);

// "YYYY-MM-DD" of a valid Gregorian date of the years 2000 to 2100.
std::optional<std::string> date_iso(std::int64_t annee, std::int64_t mois, std::int64_t jour);
// The same for the month's last day.
std::optional<std::string> fin_de_mois(std::int64_t annee, std::int64_t mois);

// 0 a point or area (a, au, at, en), 1 inside (dans, sous, in), 2 other.
int classe_preposition(std::string_view jeton);

// First character upper-cased by the full Unicode mapping.
std::string majuscule_initiale(std::string_view texte);

// The canonical unit ("L", "boîte", "unité"...) a folded token names.
std::optional<std::string_view> unite_du_mot(std::string_view jeton);

}  // namespace tarvik::saisie_vocale
