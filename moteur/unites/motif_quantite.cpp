// The customary unit pattern and its conversion table.
#include "moteur/unites/motif_quantite.h"

#include <algorithm>
#include <array>

namespace tarvik::unites {

namespace {

using N = NatureMesure;

// The array size is fixed at 47. One row more does not compile, and one row fewer leaves a blank
// row whose empty word would become an empty alternative in the pattern. Each factor multiplies
// the quantity found: 2 quarts give 2 × 0.946353 = 1.892706 litres. The 1 on the Fahrenheit rows
// is only a filler, since a temperature also needs an offset.
constexpr std::array<UniteCoutumiere, 47> table{{
    {"fluid ounces", N::volume, 0.0295735},  {"fluid ounce", N::volume, 0.0295735}, {"fl oz", N::volume, 0.0295735},
    {"quarts", N::volume, 0.946353},         {"quart", N::volume, 0.946353},        {"qt", N::volume, 0.946353},
    {"gallons", N::volume, 3.78541},         {"gallon", N::volume, 3.78541},        {"gal", N::volume, 3.78541},
    {"pints", N::volume, 0.473176},          {"pint", N::volume, 0.473176},         {"cups", N::volume, 0.236588},
    {"cup", N::volume, 0.236588},            {"tablespoons", N::volume, 0.0147868}, {"tablespoon", N::volume, 0.0147868},
    {"tbsp", N::volume, 0.0147868},          {"teaspoons", N::volume, 0.00492892},  {"teaspoon", N::volume, 0.00492892},
    {"tsp", N::volume, 0.00492892},          {"ounces", N::once, 0.0283495},        {"ounce", N::once, 0.0283495},
    {"oz", N::once, 0.0283495},              {"onces", N::once, 0.0283495},         {"once", N::once, 0.0283495},
    {"pounds", N::livre, 0.453592},          {"pound", N::livre, 0.453592},         {"lbs", N::livre, 0.453592},
    {"lb", N::livre, 0.453592},              {"inches", N::longueur, 0.0254},       {"inch", N::longueur, 0.0254},
    {"pouces", N::longueur, 0.0254},         {"pouce", N::longueur, 0.0254},        {"feet", N::longueur, 0.3048},
    {"foot", N::longueur, 0.3048},           {"ft", N::longueur, 0.3048},           {"pieds", N::longueur, 0.3048},
    {"pied", N::longueur, 0.3048},           {"yards", N::longueur, 0.9144},        {"yard", N::longueur, 0.9144},
    {"yd", N::longueur, 0.9144},             {"miles", N::longueur, 1609.344},      {"mile", N::longueur, 1609.344},
    {"degrees fahrenheit", N::fahrenheit, 1}, {"degrés fahrenheit", N::fahrenheit, 1}, {"degrees f", N::fahrenheit, 1},
    {"°f", N::fahrenheit, 1},                {"° f", N::fahrenheit, 1},
}};

constexpr std::array<std::string_view, 8> ambigus{"quarts", "quart", "pouces", "pouce",
                                                  "pieds",  "pied",  "onces",  "once"};

// Puts a backslash before each regex metacharacter, so that a unit word matches as plain text.
// Bytes of accented letters and of "°" pass through unchanged.
std::string litteral(std::string_view mot) {
    static constexpr std::string_view speciaux = "\\^$.|?*+()[]{}";
    std::string s;
    for (char c : mot) {
        if (speciaux.find(c) != std::string_view::npos) s += '\\';
        s += c;
    }
    return s;
}

}  // namespace

std::span<const UniteCoutumiere> table_conversions() { return table; }

// Compares bytes exactly, so "Quart" or "quart " finds nothing: the caller lowers and trims first.
// The pointer leads into the constant table and stays valid for the whole program.
const UniteCoutumiere* unite_coutumiere(std::string_view mot) {
    for (const auto& u : table)
        if (u.mot == mot) return &u;
    return nullptr;
}

bool est_mot_ambigu(std::string_view mot) { return std::find(ambigus.begin(), ambigus.end(), mot) != ambigus.end(); }

const std::vector<std::string_view>& mots_unites() {
    static const std::vector<std::string_view> mots = [] {
        std::vector<std::string_view> m;
        for (const auto& u : table) m.push_back(u.mot);
        return m;
    }();
    return mots;
}

std::string source_motif_quantite_unite() {
    // Longest first in bytes, table order kept between equals, so that the
    // alternation takes "fluid ounces" before "fluid ounce" and "ounces" before "oz".
    std::vector<std::string_view> mots = mots_unites();
    std::stable_sort(mots.begin(), mots.end(), [](auto a, auto b) { return a.size() > b.size(); });
    std::string unites;
    for (auto m : mots) unites += (unites.empty() ? "" : "|") + litteral(m);
    // English thousands groups come first, so that "1,500,000 feet" is one
    // number and not "1,500" followed by a stray ",000".
    const std::string nombre = R"(\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:[.,]\d+)?(?:\s*/\s*\d+)?)";
    // Two openings share the unit group: a number, possibly a range, or a "per" word. "2 to 3
    // quarts" gives debut 2, fin 3, unite "quarts"; "per pound" gives par and unite only. A number
    // may touch its unit ("5ft"), but a "per" word needs white space after it. The closing \b
    // keeps "cup" from matching inside "cupboard". The number pattern has no capturing group of
    // its own, because GroupeQuantite counts on the order debut, fin, par, unite.
    return "(?i)(?:\\b(?P<debut>" + nombre + ")(?:\\s*(?:to|or|à|ou|-|–)\\s*(?P<fin>" + nombre +
           "))?\\s*|\\b(?P<par>per|par|a|an|each|chaque)\\s+)(?P<unite>" + unites + ")(?:\\b|$)";
}

const Motif& motif_quantite_unite() {
    static const Motif motif(source_motif_quantite_unite());
    return motif;
}

}  // namespace tarvik::unites
