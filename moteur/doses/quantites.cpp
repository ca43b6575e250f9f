/*
 * Turns the pieces of a dose statement into comparable values. An amount goes through
 * valeurs_quantite, which tries a fraction, then a number word, then digits; formes_equivalentes
 * can then add the exact fraction of a decimal, so that 1.5 and 3/2 meet as text. Whole numbers
 * are read on 64 bits, and a fraction that does not fit is given up rather than rounded. Units are
 * folded and looked up in a table, while the text after the dose is read by anchored patterns or
 * word by word.
 */
#include "moteur/doses/quantites.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <array>
#include <numeric>
#include <optional>
#include <utility>

#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"

namespace tarvik::doses {

namespace {

constexpr std::array<MotValeur, 49> mots_simples{{
    {"deux", 2},     {"trois", 3},      {"quatre", 4},    {"cinq", 5},       {"six", 6},       {"sept", 7},
    {"huit", 8},     {"neuf", 9},       {"dix", 10},      {"onze", 11},      {"douze", 12},    {"treize", 13},
    {"quatorze", 14}, {"quinze", 15},   {"seize", 16},    {"vingt", 20},     {"trente", 30},   {"quarante", 40},
    {"cinquante", 50}, {"soixante", 60}, {"cent", 100},   {"mille", 1000},   {"two", 2},       {"three", 3},
    {"four", 4},     {"five", 5},       {"seven", 7},     {"eight", 8},      {"nine", 9},      {"ten", 10},
    {"eleven", 11},  {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},  {"fifteen", 15},  {"sixteen", 16},
    {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20},   {"thirty", 30},   {"forty", 40},
    {"fifty", 50},   {"sixty", 60},     {"seventy", 70},  {"eighty", 80},    {"ninety", 90},   {"hundred", 100},
    {"thousand", 1000},
}};

struct Vulgaire {
    std::string_view signe;
    std::uint64_t n, d;
};
constexpr std::array<Vulgaire, 15> fractions_vulgaires{{
    {"¼", 1, 4}, {"½", 1, 2}, {"¾", 3, 4}, {"⅓", 1, 3}, {"⅔", 2, 3}, {"⅕", 1, 5}, {"⅖", 2, 5}, {"⅗", 3, 5},
    {"⅘", 4, 5}, {"⅙", 1, 6}, {"⅚", 5, 6}, {"⅛", 1, 8}, {"⅜", 3, 8}, {"⅝", 5, 8}, {"⅞", 7, 8},
}};

constexpr std::array<std::string_view, 16> mots_de_remplissage{
    "a", "d", "de", "du", "of", "des", "cafe", "rase", "soupe", "rases", "level", "clean", "pleine", "propre",
    "pleines", "heaping"};
constexpr std::array<std::string_view, 12> mots_ingredients{
    "eau", "sel", "jus", "salt", "miel", "lait", "milk", "sucre", "water", "sugar", "honey", "juice"};

template <class Liste>
bool contient(const Liste& liste, std::string_view mot) {
    return std::find(liste.begin(), liste.end(), mot) != liste.end();
}

// Digits with at most one point, no leading zeros but one "0" before it.
std::string forme_decimale(std::string texte) {
    // The comma becomes a point first, so that the later test on '.' covers both: "0,5" turns into
    // "0.5", loses its zero as ".5" and gets one back. "000" is erased entirely and comes back as
    // "0".
    std::replace(texte.begin(), texte.end(), ',', '.');
    const auto debut = texte.find_first_not_of('0');
    texte.erase(0, debut == std::string::npos ? texte.size() : debut);
    if (texte.empty() || texte.front() == '.') texte.insert(0, "0");
    return texte;
}

// U8_NEXT and U8_PREV give a negative code point for ill-formed bytes; the sign test makes these
// count as text, so they are kept rather than trimmed.
bool est_blanc(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

// The text without white space (Unicode sense) at either end.
std::string_view rogner(std::string_view texte) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    auto debut = std::int32_t{0};
    auto fin = static_cast<std::int32_t>(texte.size());
    while (debut < fin) {
        UChar32 c = 0;
        auto i = debut;
        U8_NEXT(octets, i, fin, c);
        if (!est_blanc(c)) break;
        debut = i;
    }
    while (fin > debut) {
        UChar32 c = 0;
        auto i = fin;
        U8_PREV(octets, debut, i, c);
        if (!est_blanc(c)) break;
        fin = i;
    }
    return texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(fin - debut));
}

// Splits at white space; the views point into `texte`, which must outlive them. `debut` is -1
// between words, so a run of blanks makes no empty piece.
std::vector<std::string_view> morceaux(std::string_view texte) {
    std::vector<std::string_view> m;
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    std::int32_t debut = -1;
    for (std::int32_t i = 0; i < taille;) {
        UChar32 c = 0;
        const auto avant = i;
        U8_NEXT(octets, i, taille, c);
        if (est_blanc(c)) {
            if (debut >= 0) m.push_back(texte.substr(debut, avant - debut));
            debut = -1;
        } else if (debut < 0) {
            debut = avant;
        }
    }
    if (debut >= 0) m.push_back(texte.substr(debut));
    return m;
}

// An optional "+" then ASCII digits, within 64 bits.
std::optional<std::uint64_t> entier(std::string_view texte) {
    if (!texte.empty() && texte.front() == '+') texte.remove_prefix(1);
    if (texte.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9') return std::nullopt;
        // The product and the added digit are checked separately, since either may pass the 64-bit
        // limit: 18446744073709551615 is read, 18446744073709551616 is refused.
        if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<std::uint64_t>(c - '0'), &v))
            return std::nullopt;
    }
    return v;
}

// (w × d + n) / d reduced, or nothing when it does not fit in 64 bits.
std::optional<std::string> fraction_mixte(std::uint64_t w, std::uint64_t n, std::uint64_t d) {
    // The sum is formed before reducing: 1 1/2 gives 1 × 2 + 1 = 3 over 2. A value whose reduced
    // form would fit is still refused when w × d + n does not.
    std::uint64_t numerateur = 0;
    if (__builtin_mul_overflow(w, d, &numerateur) || __builtin_add_overflow(numerateur, n, &numerateur))
        return std::nullopt;
    return fraction_reduite(numerateur, d);
}

std::optional<std::string> valeur_fraction(std::string_view texte) {
    for (const auto& v : fractions_vulgaires) {
        // The sign is looked for at the end, with an optional whole part before it: "½" has w = 0
        // and gives 1/2, "1½" gives 3/2. A front part that is not an integer ends the reading
        // without trying the slash.
        if (texte.size() < v.signe.size() || texte.substr(texte.size() - v.signe.size()) != v.signe) continue;
        const auto tout = rogner(texte.substr(0, texte.size() - v.signe.size()));
        const auto w = tout.empty() ? std::optional<std::uint64_t>{0} : entier(tout);
        if (!w) return std::nullopt;
        return fraction_mixte(*w, v.n, v.d);
    }
    auto barre = texte.find('/');
    std::size_t largeur = 1;
    if (barre == std::string_view::npos) {
        barre = texte.find("⁄");
        largeur = std::string_view("⁄").size();
    }
    if (barre == std::string_view::npos) return std::nullopt;
    const auto d = entier(rogner(texte.substr(barre + largeur)));
    if (!d || *d == 0) return std::nullopt;
    // One piece before the slash is a numerator, two are a whole part and a numerator: "3/4" stays
    // 3/4 and "1 1/2" becomes 3/2. Three or more, or a piece that is not an integer, give nothing.
    const auto avant = morceaux(texte.substr(0, barre));
    if (avant.size() == 1) {
        if (const auto n = entier(avant[0])) return fraction_reduite(*n, *d);
    } else if (avant.size() == 2) {
        const auto w = entier(avant[0]);
        const auto n = entier(avant[1]);
        if (w && n) return fraction_mixte(*w, *n, *d);
    }
    return std::nullopt;
}

const Motif& motif_par_kg() {
    static const Motif m(R"((?i)^\s*(?:/|par|per)\s*(?:kg|kilo(?:gramme|gram)?s?)\b)");
    return m;
}
// Anchored at the start, so a per-day mention counts only when it directly follows the text
// already read; "max" or "au maximum" may come before it, as in "au maximum par jour".
const Motif& motif_par_jour() {
    static const Motif m(
        R"((?i)^\s*(?:(?:au\s+)?max(?:imum)?\s+)?(?:/\s*(?:j|jour|day|d|24\s*h)\b|(?:par|per|a|each|chaque|en|sur|in|over)\s+(?:jour|day|24\s*(?:h|heures?|hours?))\b|daily\b))");
    return m;
}
// What may join the per-kilogram and per-day parts: "par kg et par jour".
const Motif& motif_liaison() {
    static const Motif m(R"((?i)^\s*(?:,|et\b|and\b))");
    return m;
}
const Motif& motif_mots() {
    static const Motif m(R"([\p{L}\p{N}]+)");
    return m;
}

constexpr std::string_view unites_france =
    "mg|milligrammes?|µg|μg|mcg|microgrammes?|grammes?|grains?|g|ml|millilitres?|cl|ui|iu|unités?|units?|gouttes?|"
    "drops?|comprimés?|cp|tablets?|tabs?|cachets?|gélules?|capsules?|sachets?|packets?|ampoules?|suppositoires?|"
    "cuillères?|cuillerées?|teaspoons?|tablespoons?|tsp|doses?";
constexpr std::string_view unites_anglaises =
    "caplets?|softgels?|gelcaps?|chewables?|lozenges?|puffs?|sprays?|suppositor(?:y|ies)|teaspoonfuls?|"
    "tablespoonfuls?|tbsp|cups?|cupfuls?|cc";

}  // namespace

std::optional<double> lire_decimal(std::string_view texte) {
    double v = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), v, std::chars_format::fixed);
    // from_chars stops where the number ends, so the comparison with the end refuses "1,5" and "12
    // mg"; the fixed format also leaves the exponent of "1e3" unread. It can read "inf" and "nan",
    // which isfinite turns away.
    if (texte.empty() || erreur != std::errc{} || fin != texte.data() + texte.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string unites_dose(bool anglais) {
    return anglais ? std::string(unites_anglaises) + "|" + std::string(unites_france) : std::string(unites_france);
}

std::vector<std::string> valeur_nombre(std::string_view chiffres) {
    std::string sans_blanc;
    const auto* octets = reinterpret_cast<const std::uint8_t*>(chiffres.data());
    const auto taille = static_cast<std::int32_t>(chiffres.size());
    for (std::int32_t i = 0; i < taille;) {
        UChar32 c = 0;
        const auto avant = i;
        U8_NEXT(octets, i, taille, c);
        if (!est_blanc(c)) sans_blanc.append(chiffres.substr(avant, i - avant));
    }
    const auto virgules = std::count(sans_blanc.begin(), sans_blanc.end(), ',');
    const bool point = sans_blanc.find('.') != std::string::npos;
    // Several commas, or one comma beside a point, are taken as thousands separators and removed:
    // "1,234,567" gives the single form 1234567.
    if (virgules >= 2 || (virgules == 1 && point)) {
        std::erase(sans_blanc, ',');
        return {forme_decimale(sans_blanc)};
    }
    std::vector<std::string> formes{forme_decimale(sans_blanc)};
    if (virgules == 1) {
        const auto v = sans_blanc.find(',');
        // A lone comma is ambiguous only with one to three characters before it and exactly three
        // after: "1,500" keeps both readings, while "1,50" and "1234,500" keep the decimal one.
        if (v >= 1 && v <= 3 && sans_blanc.size() - v - 1 == 3) {
            std::string milliers = sans_blanc;
            milliers.erase(v, 1);
            formes.push_back(forme_decimale(milliers));
        }
    }
    return formes;
}

std::span<const MotValeur> mots_nombres() { return mots_simples; }

std::optional<std::uint64_t> mot_nombre(std::string_view mot) {
    for (const auto& m : mots_simples)
        if (m.mot == mot) return m.valeur;
    return std::nullopt;
}

// With `d` non-zero the gcd is non-zero too, even for n = 0: 0/5 has gcd 5 and becomes "0", while
// 6/4 becomes "3/2".
std::string fraction_reduite(std::uint64_t n, std::uint64_t d) {
    const auto g = std::gcd(n, d);
    n /= g;
    d /= g;
    return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d);
}

std::vector<std::string> valeurs_quantite(std::string_view quantite) {
    const auto texte = rogner(quantite);
    // Fractions go first because valeur_nombre drops inner blanks and would make "11/2" of "1
    // 1/2".
    if (auto f = valeur_fraction(texte)) return {std::move(*f)};
    std::string bas(texte);
    std::transform(bas.begin(), bas.end(), bas.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (const auto v = mot_nombre(bas)) return {std::to_string(*v)};
    if (bas == "un" || bas == "une" || bas == "one") return {"1"};
    return valeur_nombre(texte);
}

std::vector<std::string> formes_equivalentes(std::vector<std::string> valeurs) {
    const auto n = valeurs.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string v = valeurs[i];
        const auto point = v.find('.');
        if (point == std::string::npos) continue;
        const auto decimales = std::string_view(v).substr(point + 1);
        if (decimales.empty() || decimales.size() > 6) continue;
        const auto avant = std::string_view(v).substr(0, point);
        if (avant.empty() || avant == "+") continue;
        const auto w = entier(avant);
        const auto frac = entier(decimales);
        if (!w || !frac || decimales.front() == '+') continue;
        std::uint64_t puissance = 1;
        // The limit of six decimals keeps this power at 1000000 or below. "1.500" has w = 1 and
        // frac = 500 over 1000, so 1500/1000 is appended as 3/2.
        for (std::size_t k = 0; k < decimales.size(); ++k) puissance *= 10;
        const auto f = fraction_mixte(*w, *frac, puissance);
        if (f && std::find(valeurs.begin(), valeurs.end(), *f) == valeurs.end()) valeurs.push_back(*f);
    }
    return valeurs;
}

std::string unite_canonique(std::string_view unite) {
    std::string u = replier_accents(unite);
    // A final "ies" becomes "y"; otherwise each trailing s goes, so that "doses" meets the key
    // "dose". A unit without a key, such as "tablets" once cut to "tablet", ends up as "prise".
    if (u.size() > 2 && u.ends_with("ies")) {
        u.replace(u.size() - 3, 3, "y");
    } else {
        while (!u.empty() && u.back() == 's') u.pop_back();
    }
    // The micro sign and the Greek letter mu look alike but differ in bytes, so both are keys and
    // lead to the same form.
    static const std::array<std::pair<std::string_view, std::string_view>, 30> table{{
        {"g", "g"}, {"gramme", "g"}, {"mg", "mg"}, {"milligramme", "mg"}, {"ml", "ml"}, {"cc", "ml"},
        {"millilitre", "ml"}, {"cl", "cl"}, {"ui", "ui"}, {"iu", "ui"}, {"unit", "ui"}, {"unite", "ui"},
        {"µg", "µg"}, {"μg", "µg"}, {"mcg", "µg"}, {"microgramme", "µg"}, {"tsp", "cuillere-a-cafe"},
        {"teaspoon", "cuillere-a-cafe"}, {"teaspoonful", "cuillere-a-cafe"}, {"cup", "cup"}, {"cupful", "cup"},
        {"drop", "goutte"}, {"goutte", "goutte"}, {"tbsp", "cuillere-a-soupe"}, {"tablespoon", "cuillere-a-soupe"},
        {"tablespoonful", "cuillere-a-soupe"}, {"dose", "dose"}, {"grain", "grain"}, {"cuillere", "cuillere"},
        {"cuilleree", "cuillere"}
    }};
    for (const auto& [mot, canon] : table)
        if (u == mot) return std::string(canon);
    return "prise";
}

Suffixes suffixes_dose(std::string_view suite) {
    Suffixes s;
    // The per-day test runs on what remains behind the kilogram part: "/kg/jour" sets both flags
    // directly, "par kg et par jour" does so once the "et" is skipped.
    if (const auto kg = motif_par_kg().premiere(suite)) {
        s.par_kg = true;
        suite.remove_prefix(kg->fin);
        if (motif_par_jour().cherche(suite)) {
            s.par_jour = true;
        } else if (const auto lien = motif_liaison().premiere(suite)) {
            s.par_jour = motif_par_jour().cherche(suite.substr(lien->fin));
        }
        return s;
    }
    s.par_jour = motif_par_jour().cherche(suite);
    return s;
}

bool est_dose_alimentaire(std::string_view suite) {
    int remplissage = 0;
    for (const auto& m : motif_mots().toutes(suite)) {
        const auto mot = replier_accents(suite.substr(m.debut, m.fin - m.debut));
        if (contient(mots_de_remplissage, mot)) {
            // Up to three fillers are skipped, and the first other word settles the answer: "rase
            // de sel" passes two fillers and reaches "sel", hence true, while "de sirop" gives
            // false. A fourth filler gives false at once.
            if (++remplissage > 3) return false;
            continue;
        }
        return contient(mots_ingredients, mot);
    }
    return false;
}

}  // namespace tarvik::doses
