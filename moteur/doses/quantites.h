// Amounts, units and what follows a dose statement, each made comparable:
// an amount becomes exact value texts (1.5 and 3/2), a unit one canonical
// unit, the following text two flags and a food test. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::doses {

// The canonical forms of one number written with digits: 1,500 gives
// 1.500 and 1500, 1,5 gives 1.5, 2,345.5 gives 2345.5, 007 gives 7.
std::vector<std::string> valeur_nombre(std::string_view chiffres);

struct MotValeur {
    std::string_view mot;
    std::uint64_t valeur;
};
// The 49 number words with their values, French first, then English ("six"
// serves both); "un", "une" and "one" are not among them.
std::span<const MotValeur> mots_nombres();
std::optional<std::uint64_t> mot_nombre(std::string_view mot);

// n/d reduced; an integer when the denominator becomes 1. `d` is not zero.
std::string fraction_reduite(std::uint64_t n, std::uint64_t d);

// The values of an amount as the dose pattern captured it: fractions
// (vulgar, "1 1/2"), number words, else `valeur_nombre`; a text that reads
// as no number comes back unchanged.
std::vector<std::string> valeurs_quantite(std::string_view quantite);

// The values with the reduced fraction of each decimal appended once.
std::vector<std::string> formes_equivalentes(std::vector<std::string> valeurs);

// "g", "mg", "ml", "cl", "ui", "µg", "cuillere-a-cafe", "cup", "goutte",
// "cuillere-a-soupe", "dose", "grain", "cuillere", else "prise".
std::string unite_canonique(std::string_view unite);

struct Suffixes {
    bool par_kg = false;
    bool par_jour = false;
    bool operator==(const Suffixes&) const = default;
};
Suffixes suffixes_dose(std::string_view suite);

// Digits with an optional point ("1000.5"), the whole text and nothing
// else, finite; nothing otherwise.
std::optional<double> lire_decimal(std::string_view texte);

// The unit words a dose statement may end with, as one alternation: the
// French list, or the English extras ("caplets?", "cc"...) followed by it.
std::string unites_dose(bool anglais);

// True when the statement measures an ingredient (salt, sugar, water...).
bool est_dose_alimentaire(std::string_view suite);

}  // namespace tarvik::doses
