// Metric equivalents of the United States and imperial measures of a text
// (cups, quarts, pounds, feet, miles, degrees Fahrenheit, and the French
// pouce, pied, once): one short line per measure, shown beside the answer
// and beside each excerpt. Pure functions, safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::doses {

struct ConversionUnite {
    std::string original;  // the measure as written
    std::string metrique;  // "≈ 473 mL", or "1 ounce = 28 g, ..." for a rate
    bool operator==(const ConversionUnite&) const = default;
};

// The measures in text order, each (original, metric) pair once. `anglais`
// writes decimal points and "to"; otherwise decimal commas and "à".
std::vector<ConversionUnite> conversions_unites(std::string_view texte, bool anglais);

// One number as the pattern found it: "1,500" and "1,500,000" are
// thousands, "1,5" is 1.5, "3/4" is 0.75; nothing when it does not read.
std::optional<double> valeur_mesure(std::string_view nombre);

}  // namespace tarvik::doses
