// Quantity and distance wording of the preparation sentences.
#include "moteur/preparation/formulation.h"

#include <algorithm>
#include <cmath>

#include <unicode/unistr.h>

#include "moteur/commun/nombres.h"

namespace tarvik::preparation {

namespace {

std::string virgule(std::string texte) {
    std::replace(texte.begin(), texte.end(), '.', ',');
    return texte;
}

std::string utf8(const icu::UnicodeString& u) {
    std::string s;
    u.toUTF8String(s);
    return s;
}

// The first code point and the rest, as ICU strings.
std::pair<icu::UnicodeString, icu::UnicodeString> couper_initiale(std::string_view texte) {
    const auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<int32_t>(texte.size())));
    if (u.isEmpty()) return {};
    const int32_t fin = u.moveIndex32(0, 1);
    return {icu::UnicodeString(u, 0, fin), icu::UnicodeString(u, fin)};
}

}  // namespace

std::string nombre_court(double x) {
    if (!(x > 0)) return "0";
    int decimales = 0;
    if (x < 1) decimales = std::min(static_cast<int>(-std::floor(std::log10(x))) + 1, 4);
    else if (x < 10) decimales = 1;
    auto texte = chiffres_fixes(x, decimales);
    if (texte.find('.') != std::string::npos) {
        while (texte.back() == '0') texte.pop_back();
        if (texte.back() == '.') texte.pop_back();
    }
    return texte;
}

std::string nombre_court_virgule(double x) { return virgule(nombre_court(x)); }

std::string texte_km(double km) { return km < 10 ? virgule(chiffres_fixes(km, 1)) : chiffres_fixes(km, 0); }

std::string quantite_metrique(GenreQuantite genre, bool anglais, double valeur, double facteur) {
    const auto nombre = anglais ? nombre_court : nombre_court_virgule;
    const double q = valeur * facteur;
    switch (genre) {
        case GenreQuantite::volume:
            return q < 1 ? nombre(q * 1000) + " mL" : nombre(q) + " L";
        case GenreQuantite::longueur:
            if (q < 0.01) return nombre(q * 1000) + " mm";
            if (q < 1) return nombre(q * 100) + " cm";
            if (q < 1000) return nombre(q) + " m";
            return nombre(q / 1000) + " km";
        case GenreQuantite::masse:
            return q < 1 ? nombre(q * 1000) + " g" : nombre(q) + " kg";
        case GenreQuantite::onces:
            return nombre(q * 1000) + " g, " + (anglais ? "or " : "ou ") + nombre(valeur * 29.5735) + " mL " +
                   (anglais ? "for a liquid" : "pour un liquide");
        default: {
            // std::round rounds halves away from zero; +0.0 turns -0 into 0.
            const double celsius = std::round((valeur - 32) * 5 / 9) + 0.0;
            return chiffres_fixes(celsius, 0) + " °C";
        }
    }
}

std::string quantite_unites_us(GenreUs genre, double q) {
    double valeur = 0;
    const char* unite = "";
    GenreQuantite metrique = GenreQuantite::volume;
    switch (genre) {
        case GenreUs::volume:
            if (q < 0.946352946) valeur = q / 0.0295735296, unite = "fl oz";
            else valeur = q / 3.785411784, unite = "gal";
            break;
        case GenreUs::masse:
            metrique = GenreQuantite::masse;
            if (q < 0.45359237) valeur = q / 0.45359237 * 16, unite = "oz";
            else valeur = q / 0.45359237, unite = "lb";
            break;
        case GenreUs::longueur:
            metrique = GenreQuantite::longueur;
            if (q < 0.3048) valeur = q / 0.0254, unite = "in";
            else if (q < 160.9344) valeur = q / 0.3048, unite = "ft";
            else valeur = q / 1609.344, unite = "mi";
            break;
    }
    return nombre_court(valeur) + " " + unite + " (" + quantite_metrique(metrique, true, q, 1) + ")";
}

std::string majuscule_initiale(std::string_view texte) {
    auto [initiale, reste] = couper_initiale(texte);
    return utf8(initiale.toUpper()) + utf8(reste);
}

std::string minuscule_initiale(std::string_view texte) {
    auto [initiale, reste] = couper_initiale(texte);
    return utf8(initiale.toLower()) + utf8(reste);
}

std::string mot_capitalise(std::string_view mot) {
    auto [initiale, reste] = couper_initiale(mot);
    return utf8(initiale.toUpper()) + utf8(reste.toLower());
}

}  // namespace tarvik::preparation
