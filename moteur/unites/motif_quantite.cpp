// The customary unit pattern.
#include "moteur/unites/motif_quantite.h"

#include <algorithm>

namespace tarvik::unites {

const std::vector<std::string_view>& mots_unites() {
    static const std::vector<std::string_view> mots{
        "fluid ounces", "fluid ounce", "fl oz", "quarts", "quart", "qt", "gallons", "gallon", "gal", "pints", "pint",
        "cups", "cup", "tablespoons", "tablespoon", "tbsp", "teaspoons", "teaspoon", "tsp", "ounces", "ounce", "oz",
        "onces", "once", "pounds", "pound", "lbs", "lb", "inches", "inch", "pouces", "pouce", "feet", "foot", "ft",
        "pieds", "pied", "yards", "yard", "yd", "miles", "mile", "degrees fahrenheit", "degrés fahrenheit",
        "degrees f", "°f", "° f"};
    return mots;
}

namespace {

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

std::string source_motif_quantite_unite() {
    // Longest first in bytes, list order kept between equals, so that the
    // alternation takes "fluid ounces" before "fluid ounce" and "ounces" before "oz".
    std::vector<std::string_view> mots = mots_unites();
    std::stable_sort(mots.begin(), mots.end(), [](auto a, auto b) { return a.size() > b.size(); });
    std::string unites;
    for (auto m : mots) unites += (unites.empty() ? "" : "|") + litteral(m);
    const std::string nombre = R"(\d+(?:[.,]\d+)?(?:\s*/\s*\d+)?)";
    return "(?i)(?:\\b(?P<debut>" + nombre + ")(?:\\s*(?:to|or|à|ou|-|–)\\s*(?P<fin>" + nombre +
           "))?\\s*|\\b(?P<par>per|par|a|an|each|chaque)\\s+)(?P<unite>" + unites + ")(?:\\b|$)";
}

const Motif& motif_quantite_unite() {
    static const Motif motif(source_motif_quantite_unite());
    return motif;
}

}  // namespace tarvik::unites
