/*
 * Reads a dictated phrase by taking pieces out of one token vector in a fixed order. The category
 * is searched over the whole phrase first. Then the expiry date and the place are each swapped for
 * a ";" token, so that their digits and words can no longer pass for a quantity or a name.
 * Quantity, unit and volume come from what is left, and the name is read last. Tokens carry
 * offsets into the phrase, which lets names be copied from the original text. A field that no rule
 * matches stays empty.
 */
#include "moteur/saisie_vocale/article_dicte.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/saisie_vocale/jetons.h"

namespace tarvik::saisie_vocale {
namespace {

using Liste = std::initializer_list<std::string_view>;

template <std::size_t N>
bool dans(std::string_view mot, const std::array<std::string_view, N>& liste) {
    return std::find(liste.begin(), liste.end(), mot) != liste.end();
}
// A braced list cannot deduce N in the template above, so calls with literal words land on this
// overload.
bool dans(std::string_view mot, Liste liste) { return std::find(liste.begin(), liste.end(), mot) != liste.end(); }

// One row of the keyword table: nom goes into the result as it stands, mots are the words that
// select it.
struct Categorie {
    std::string_view nom;
    std::vector<std::string_view> mots;
};

// Row order is the priority, since the caller stops at the first category with a matching token.
// "eau" comes last for that reason: "eau de javel" holds a word of both lists and must give
// "hygiene".
const std::vector<Categorie>& categories() {
    static const std::vector<Categorie> table{
        {"medicaments",
         {"medicament", "medoc", "paracetamol", "doliprane", "dafalgan", "efferalgan", "ibuprofene", "advil", "nurofen",
          "aspirine", "comprime", "gelule", "antibiotique", "sirop", "iode", "iodure", "pansement", "compresse",
          "antiseptique", "betadine", "biseptine", "bandage", "medicine", "medication", "tablet", "pill", "painkiller",
          "ibuprofen", "aspirin", "acetaminophen", "tylenol", "antiseptic", "gauze", "plaster", "potassium"}},
        {"hygiene",
         {"savon", "soap", "dentifrice", "toothpaste", "brosse", "toothbrush", "shampoing", "shampooing", "shampoo",
          "lingette", "wipe", "couche", "nappy", "nappie", "diaper", "serviette", "tampon", "papier", "toilette",
          "toilet", "javel", "bleach", "poubelle", "garbage", "trash", "hydroalcoolique", "sanitizer", "deodorant"}},
        {"energie",
         {"pile", "battery", "batterie", "cartouche", "gaz", "gas", "propane", "butane", "bougie", "candle",
          "essence", "gazole", "diesel", "carburant", "fuel", "petrol", "gasoline", "bois", "wood", "charbon",
          "charcoal", "allumette", "match", "briquet", "lighter", "petrole", "kerosene", "firewood"}},
        {"outillage",
         {"couteau", "knife", "corde", "rope", "scotch", "tape", "ruban", "outil", "tool", "hache", "axe",
          "scie", "pelle", "shovel", "marteau", "hammer", "tournevis", "screwdriver", "pince", "plier", "bache",
          "tarp", "lampe", "torch", "flashlight", "radio", "multitool", "ficelle", "string", "clou", "nail", "vis",
          "screw"}},
        {"semences", {"graine", "seed", "semence"}},
        {"nourriture",
         {"riz", "rice", "pate", "pasta", "haricot", "bean", "lentille", "lentil", "farine", "flour", "sucre",
          "sugar", "sel", "salt", "huile", "oil", "cafe", "coffee", "tea", "lait", "milk", "biscuit", "cracker",
          "chocolat", "chocolate", "ration", "lyophilise", "soupe", "soup", "thon", "tuna", "sardine", "ravioli",
          "cassoulet", "corn", "pea", "miel", "honey", "confiture", "jam", "compote", "fruit", "legume", "vegetable",
          "avoine", "oat", "cereale", "cereal", "puree", "semoule", "couscous", "quinoa", "barre", "bar", "viande",
          "meat", "poisson", "fish", "noix", "nut", "amande", "almond", "beurre", "butter", "fromage", "cheese",
          "oeuf", "egg", "nourriture", "food", "repas", "meal", "plat", "conserve", "chili", "spaghetti", "flocon",
          "galette", "pain", "bread", "petit-pois", "porridge", "oatmeal"}},
        {"eau", {"eau", "water"}},
    };
    return table;
}

// Words that may stand between the item and its date. They are swallowed with the date, so "a",
// "le" or "de" in front of it do not leak into the name.
constexpr auto indices_peremption = std::to_array<std::string_view>(
    {"perime", "perimee", "perimes",   "perimees", "peremption", "expire",  "expirent", "expiration",
     "expiring", "expires", "expiry",  "a",        "consommer",  "de",      "preference", "avant",
     "jusqu",  "jusque",  "en",        "le",       "la",         "fin",     "dlc",      "dluo",
     "ddm",    "best",    "before",    "use",      "by",         "until",   "on",       "the",
     "end",    "of",      "date",      "limite",   "valable",    "good",    "till",     "au"});

// The hints strong enough to make a lone year a date. Each must also be in indices_peremption,
// because the backward walk in peremption stops at the first word missing there and would not
// reach it.
constexpr auto indices_forts = std::to_array<std::string_view>(
    {"perime", "perimee", "perimes", "perimees", "peremption", "expire", "expirent", "expiration", "expiring",
     "expires", "expiry", "consommer", "avant", "jusqu", "jusque", "fin", "dlc", "dluo", "ddm", "before", "until",
     "limite", "valable", "till", "end"});

// Skipped between a preposition and the place, and swallowed in front of a place the caller
// offered.
constexpr auto articles_lieu = std::to_array<std::string_view>(
    {"a", "l", "le", "la", "ma", "my", "un", "les", "the", "mon", "mes", "nos", "our", "une", "notre"});

// Compared with the singulier form of a token, so entries are written in the singular. They are
// required after a class 0 preposition; a class 1 preposition accepts other words too.
constexpr auto mots_lieu = std::to_array<std::string_view>(
    {"cave",     "cellier", "garage",   "grenier",  "cuisine", "placard",  "buanderie", "sous-sol",  "remise",
     "abri",     "cabanon", "cabane",   "atelier",  "chambre", "salon",    "entree",    "couloir",   "debarras",
     "armoire",  "etagere", "voiture",  "coffre",   "bureau",  "salle",    "cagibi",    "comble",    "chalet",
     "basement", "cellar",  "attic",    "kitchen",  "pantry",  "cupboard", "closet",    "shed",      "loft",
     "car",      "trunk",   "boot",     "bedroom",  "hallway", "workshop", "shelf",     "cabinet",   "storeroom",
     "larder",   "utility"});

// Skipped at the head of a name and kept inside it: "de l'huile de tournesol" loses its first "de"
// and keeps the second.
constexpr auto mots_avant_nom = std::to_array<std::string_view>(
    {"de",   "d",     "du",      "des",    "le",       "la",      "l",    "les",    "un",     "une",
     "the",  "of",    "some",    "j",      "ai",       "on",      "a",    "ajoute", "ajouter", "rajoute",
     "rajouter", "mets", "mettre", "met",  "note",     "noter",   "add",  "put",    "il",     "y",
     "nous", "avons", "we",      "have",   "i",        "en",      "stock", "reserve", "achete", "bought"});

// Includes the ";" that remplacer inserts, which is what makes a consumed date or place act as a
// boundary for the later steps.
bool ponctuation(std::string_view t) { return dans(t, {",", ";", ":", ".", "!", "?"}); }

bool commence_quantite(const std::vector<Jeton>& j, std::size_t i) {
    return i < j.size() && lire_quantite(j, i).has_value();
}

// Whole number in base 10 that fits, sign allowed.
std::optional<std::int64_t> entier(std::string_view s) {
    std::int64_t v = 0;
    const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end pointer must reach the end of the text, so "12a" is refused rather than read as 12.
    // A value too large for 64 bits comes back as an error in ec.
    if (s.empty() || ec != std::errc{} || fin != s.data() + s.size()) return std::nullopt;
    return v;
}

// Keeps empty parts, so "5//26" gives three and the empty one is then refused by entier. The views
// point into s, which must outlive them.
std::vector<std::string_view> decouper(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t debut = 0;
    for (;;) {
        const auto p = s.find(sep, debut);
        parts.push_back(s.substr(debut, p == std::string_view::npos ? std::string_view::npos : p - debut));
        if (p == std::string_view::npos) return parts;
        debut = p + 1;
    }
}

struct Jour {
    std::int64_t annee, mois, jour;
};

// Checks the shape and not the ranges: month 13 passes here and is refused in date_relative.
std::optional<Jour> lire_aujourdhui(std::string_view texte) {
    const auto parts = decouper(texte, '-');
    if (parts.size() != 3) return std::nullopt;
    const auto a = entier(parts[0]), m = entier(parts[1]), j = entier(parts[2]);
    if (!a || !m || !j) return std::nullopt;
    return Jour{*a, *m, *j};
}

// Past these, no date can land in the years 2000 to 2100: bounding first
// keeps the month and day arithmetic far from overflow.
constexpr std::int64_t annee_max_lue = 1'000'000;
constexpr double compte_max = 1'000'000;

// Adds n units to today, with unite coded as in unite_relative. The result is empty when today is
// unknown, the count is not finite or too large, or the date falls outside what is accepted.
std::optional<std::string> date_relative(std::optional<Jour> aujourdhui, double n, int unite) {
    if (!aujourdhui || !std::isfinite(n)) return std::nullopt;
    // Rounded to whole units before any conversion, halves away from zero: 1.5 years counts as 2
    // years, hence 24 months.
    const double arrondi = std::round(n);
    if (std::fabs(arrondi) > compte_max) return std::nullopt;
    const auto [a, m, j] = *aujourdhui;
    if (a < 0 || a > annee_max_lue || m < 1 || m > 12 || j < 1 || j > 31) return std::nullopt;
    auto compte = static_cast<std::int64_t>(arrondi);
    // Weeks are added as exact days through sys_days, which handles month ends and leap years. The
    // start must be a real date, so 31 April is refused.
    if (unite == 2) {
        using namespace std::chrono;
        const year_month_day depart{year{static_cast<int>(a)}, month{static_cast<unsigned>(m)},
                                    day{static_cast<unsigned>(j)}};
        if (!depart.ok()) return std::nullopt;
        const year_month_day arrivee{sys_days{depart} + days{7 * compte}};
        return date_iso(static_cast<int>(arrivee.year()), static_cast<unsigned>(arrivee.month()),
                        static_cast<unsigned>(arrivee.day()));
    }
    if (unite == 0) compte *= 12;
    // Counts months on a single line. From November 2026 plus 3 months, t is 24326, (t - 1) / 12
    // gives 2027, and the remainder 1 plus 1 gives month 2.
    const std::int64_t t = a * 12 + m + compte;
    // Division truncates toward zero in C++, so the negative branch rounds down by hand. That
    // keeps mois between 1 and 12 even before year 0: t - 1 = -1 gives year -1, month 12.
    const std::int64_t annee = t - 1 >= 0 ? (t - 1) / 12 : -((-(t - 1) + 11) / 12);
    const std::int64_t mois = (t - 1) - annee * 12 + 1;
    if (annee < 2000 || annee > 2100) return std::nullopt;
    // The day is capped to the length of the target month, so that 31 January plus one month does
    // not ask for 31 February.
    return date_iso(annee, mois, std::min(j, jours_du_mois(annee, mois)));
}

// 0 years, 1 months, 2 weeks.
std::optional<int> unite_relative(std::string_view t) {
    if (dans(t, {"an", "ans", "annee", "annees", "year", "years"})) return 0;
    if (dans(t, {"mois", "month", "months"})) return 1;
    if (dans(t, {"semaine", "semaines", "week", "weeks"})) return 2;
    return std::nullopt;
}

// One or two ASCII digits, which guarantees that entier succeeds on the same token when lire_date
// dereferences its result.
bool chiffres_ascii(std::string_view t) {
    return !t.empty() && t.size() <= 2 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// jetons is how many tokens the date took, counted from where reading began, so the caller knows
// what to remove.
struct DateLue {
    std::string date;
    std::size_t jetons;
};

// Tries to read a date starting exactly at token i. The shape of the first token picks one form,
// and a failure inside that form ends the attempt without trying the next ones. Hint words before
// i are the caller's business; they reach this function only as indice_fort.
std::optional<DateLue> lire_date(const std::vector<Jeton>& j, std::size_t i, bool indice_fort,
                                 std::optional<Jour> aujourdhui) {
    const std::string& t = j[i].texte;
    // Looks k tokens ahead and gives an empty view past the end, so the forms below can peek
    // without indexing out of range.
    const auto suivant = [&](std::size_t k) -> std::string_view { return i + k < j.size() ? std::string_view{j[i + k].texte} : ""; };
    // Pairs a date with its token count and passes a refused date on as no date at all.
    const auto un = [](std::optional<std::string> d, std::size_t n) -> std::optional<DateLue> {
        if (!d) return std::nullopt;
        return DateLue{std::move(*d), n};
    };
    if (t.find('/') != std::string::npos) {
        const auto parts = decouper(t, '/');
        std::vector<std::int64_t> v;
        for (const auto p : parts) {
            const auto e = entier(p);
            if (!e || *e < 0) return std::nullopt;
            v.push_back(*e);
        }
        // Two-digit years belong to the 2000s, so 26 becomes 2026. With slashes the order is day,
        // month, year: "12/05/26" is passed on as 2026, 5, 12, and "05/26" as month 5 of 2026.
        const auto siecle = [](std::int64_t a) { return a < 100 ? a + 2000 : a; };
        if (v.size() == 2) return un(fin_de_mois(siecle(v[1]), v[0]), 1);
        if (v.size() == 3) return un(date_iso(siecle(v[2]), v[1], v[0]), 1);
        return std::nullopt;
    }
    // Year first with dashes, as in "2026-05" or "2026-05-12". The fifth character must be the
    // dash, so the year takes four characters and needs no century added.
    if (t.size() >= 7 && t[4] == '-') {
        const auto parts = decouper(t, '-');
        std::vector<std::int64_t> v;
        for (const auto p : parts) {
            const auto e = entier(p);
            if (!e || *e < 0) return std::nullopt;
            v.push_back(*e);
        }
        if (v.size() == 2) return un(fin_de_mois(v[0], v[1]), 1);
        if (v.size() == 3) return un(date_iso(v[0], v[1], v[2]), 1);
        return std::nullopt;
    }
    // "dans 3 mois": the quantity takes one token, the unit is looked up two tokens ahead, and
    // three tokens are consumed. "dans le placard" fails at the quantity and stays available as a
    // place.
    if (t == "dans" || t == "in") {
        const auto q = i + 1 < j.size() ? lire_quantite(j, i + 1) : std::nullopt;
        if (!q) return std::nullopt;
        const auto u = unite_relative(suivant(1 + q->jetons));
        if (!u) return std::nullopt;
        return un(date_relative(aujourdhui, q->valeur, *u), q->jetons + 2);
    }
    // A month needs a year right after it. A day in front is not lost, because the caller scans
    // from the left and tries the day token first.
    if (const auto m = mois_du_mot(t)) {
        const auto a = annee_du_mot(suivant(1));
        if (!a) return std::nullopt;
        return un(fin_de_mois(*a, *m), 2);
    }
    // A lone year could also be a count, so a strong hint must precede it: "avant 2027" gives 31
    // December 2027.
    if (const auto a = annee_du_mot(t)) {
        if (!indice_fort) return std::nullopt;
        return un(date_iso(*a, 12, 31), 1);
    }
    // "12 mai 2026" consumes 3 tokens. When the ordinal ending is a token of its own, as in "1 er
    // mai 2026", k moves to 2 and 4 tokens are consumed.
    if (chiffres_ascii(t)) {
        std::size_t k = 1;
        if (dans(suivant(k), {"er", "st", "nd", "rd", "th"})) ++k;
        const auto m = mois_du_mot(suivant(k));
        const auto a = annee_du_mot(suivant(k + 1));
        if (!m || !a) return std::nullopt;
        return un(date_iso(*a, *m, *entier(t)), k + 2);
    }
    return std::nullopt;
}

// Tokens [debut, fin) become one ";" spanning them.
void remplacer(std::vector<Jeton>& j, std::size_t debut, std::size_t fin) {
    Jeton point{";", j[debut].debut, j[fin - 1].fin};
    j.erase(j.begin() + static_cast<std::ptrdiff_t>(debut), j.begin() + static_cast<std::ptrdiff_t>(fin));
    j.insert(j.begin() + static_cast<std::ptrdiff_t>(debut), std::move(point));
}

// Copies from the phrase rather than from the tokens. Both indices are inclusive, and phrase must
// be the text the tokens were cut from.
std::string extrait(std::string_view phrase, const std::vector<Jeton>& j, std::size_t premier, std::size_t dernier) {
    return std::string{rogner_blancs_vue(phrase.substr(j[premier].debut, j[dernier].fin - j[premier].debut))};
}


// Takes the first date found from the left and removes it along with the hint words before it. In
// "thon, à consommer avant le 12 mai 2026", the walk back from "12" stops at the comma, and
// everything from "à" to "2026" becomes one ";".
void peremption(ArticleDicte& a, std::vector<Jeton>& j, std::string_view aujourdhui) {
    const auto jour = lire_aujourdhui(aujourdhui);
    for (std::size_t i = 0; i < j.size(); ++i) {
        std::size_t debut = i;
        bool fort = false;
        while (debut > 0 && dans(j[debut - 1].texte, indices_peremption)) {
            --debut;
            fort = fort || dans(j[debut].texte, indices_forts);
        }
        if (const auto d = lire_date(j, i, fort, jour)) {
            a.peremption = d->date;
            remplacer(j, debut, i + d->jetons);
            return;
        }
    }
}

// Looks for a place the caller already knows. The order of emplacements decides when several
// match, not their position in the phrase, and the result takes the caller's spelling, trimmed.
// Returns false with the tokens untouched when none is found.
bool lieu_offert(ArticleDicte& a, std::vector<Jeton>& j, const std::vector<std::string>& emplacements) {
    for (const std::string& offert : emplacements) {
        const auto lieu = decouper_jetons(offert);
        // An offer without tokens would compare equal at any position and hand remplacer an empty
        // range.
        if (lieu.empty() || lieu.size() > j.size()) continue;
        for (std::size_t p = 0; p + lieu.size() <= j.size(); ++p) {
            if (!std::equal(lieu.begin(), lieu.end(), j.begin() + static_cast<std::ptrdiff_t>(p),
                            [](const Jeton& x, const Jeton& y) { return x.texte == y.texte; }))
                continue;
            // Also swallows "dans le" and the like before the place, which would otherwise stay
            // behind and end up in the name.
            std::size_t debut = p;
            while (debut > 0 && (dans(j[debut - 1].texte, articles_lieu) || classe_preposition(j[debut - 1].texte) <= 1))
                --debut;
            a.emplacement = std::string{rogner_blancs_vue(offert)};
            remplacer(j, debut, p + lieu.size());
            return true;
        }
    }
    return false;
}

// Tells whether a place name stops before token i. A "de" stops it when a quantity or punctuation
// follows, so "chambre de Paul" stays whole while "cave de 3 kg" ends at "cave".
bool fin_de_lieu(const std::vector<Jeton>& j, std::size_t i) {
    const std::string& t = j[i].texte;
    if (ponctuation(t) || t == "et" || t == "and") return true;
    return (t == "d" || t == "de" || t == "of") && i + 1 < j.size() &&
           (ponctuation(j[i + 1].texte) || commence_quantite(j, i + 1));
}

// Used when no offered place matched: finds a preposition followed by a plausible place. A
// candidate that fails a test does not end the search, and the next preposition is tried.
void lieu_prepose(ArticleDicte& a, std::vector<Jeton>& j, std::string_view phrase) {
    for (std::size_t p = 0; p + 1 < j.size(); ++p) {
        const int classe = classe_preposition(j[p].texte);
        if (classe > 1) continue;
        // Articles go first, before the quantity test below, so that the "un" of "dans un placard"
        // is not taken for a number.
        std::size_t c = p + 1;
        while (c < j.size() && dans(j[c].texte, articles_lieu)) ++c;
        if (c == j.size() || ponctuation(j[c].texte)) continue;
        if (commence_quantite(j, c)) continue;
        // Class 0 prepositions need a known place word after them; class 1 is accepted on the
        // preposition alone.
        if (classe == 0 && !dans(singulier(j[c].texte), mots_lieu)) continue;
        if (fin_de_lieu(j, c)) continue;
        // Takes at most five tokens, so a phrase with no punctuation cannot turn entirely into a
        // place.
        std::size_t fin = c + 1;
        while (fin < j.size() && fin < c + 5 && !fin_de_lieu(j, fin)) ++fin;
        a.emplacement = majuscule_initiale(extrait(phrase, j, c, fin - 1));
        remplacer(j, p, fin);
        return;
    }
}

// Token range of a name, both ends included, unlike the half-open ranges given to remplacer.
struct Nom {
    std::size_t premier, dernier;
};

// Skip words, then up to punctuation, a "de" before punctuation or a
// quantity, or a quantity after the first token; never past `borne`.
std::optional<Nom> lire_nom(const std::vector<Jeton>& j, std::size_t debut, std::size_t borne) {
    std::size_t f = debut;
    // A conjunction a quantity left behind ("mille et" of a number not read
    // whole) is never the name's first word.
    while (f < borne && (dans(j[f].texte, mots_avant_nom) || dans(j[f].texte, {"et", "and"}))) ++f;
    if (f >= borne || ponctuation(j[f].texte) || commence_quantite(j, f)) return std::nullopt;
    std::size_t fin = f;
    for (; fin < borne; ++fin) {
        const std::string& t = j[fin].texte;
        if (ponctuation(t)) break;
        // The look-ahead is bounded by j.size() and not by borne. In "riz de 2 kg" read with borne
        // at the "2", the "de" must still see that quantity to be left out of the name.
        if (dans(t, {"d", "de", "of", "en"}) && fin + 1 < j.size() &&
            (ponctuation(j[fin + 1].texte) || commence_quantite(j, fin + 1)))
            break;
        if (fin > f && commence_quantite(j, fin)) break;
    }
    // fin is at least f + 1 here: the first token is neither punctuation nor one of the linking
    // words tested above, since those were all skipped.
    return Nom{f, fin - 1};
}

// Cuts to 60 through debut_caracteres, then sets the capital. Nothing left after trimming means no
// name.
std::optional<std::string> texte_du_nom(std::string_view phrase, const std::vector<Jeton>& j, std::optional<Nom> n) {
    if (!n) return std::nullopt;
    std::string texte = debut_caracteres(extrait(phrase, j, n->premier, n->dernier), 60);
    if (texte.empty()) return std::nullopt;
    return majuscule_initiale(texte);
}

// Fallback for when no word gave a category. It expects the unit as stored in the result, accent
// included, and a "pack" arrives here already turned into "bouteille".
std::optional<std::string> categorie_de_unite(std::string_view u) {
    if (dans(u, {"L", "gal", "bidon", "bouteille"})) return "eau";
    if (dans(u, {"kg", "lb", "boîte", "sachet", "paquet", "ration", "bocal"})) return "nourriture";
    if (dans(u, {"tube", "flacon", "plaquette"})) return "medicaments";
    if (dans(u, {"pile", "bougie", "cartouche"})) return "energie";
    if (u == "rouleau") return "hygiene";
    if (u == "lot") return "outillage";
    return std::nullopt;
}

// Litres in one of the named unit: 50 cl gives 50 * 0.01 = 0.5. Matches spoken tokens, not stored
// unit names.
std::optional<double> facteur_volume(std::string_view t) {
    if (dans(t, {"l", "lt", "litre", "litres", "liter", "liters"})) return 1.0;
    if (t == "cl") return 0.01;
    if (t == "ml") return 0.001;
    if (dans(t, {"gal", "gallon", "gallons"})) return 3.785411784;
    return std::nullopt;
}

// The products computed below can overflow to infinity; such a value becomes an absent field.
std::optional<double> fini(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

// The order of steps matters: the date goes before the quantity so that the 12 of "12 mai" is not
// counted, and the category is read before any token is replaced.
ArticleDicte analyser_article_dicte(std::string_view texte, const std::vector<std::string>& emplacements,
                                    std::string_view aujourdhui) {
    ArticleDicte a;
    std::vector<Jeton> j = decouper_jetons(texte);

    for (const Categorie& c : categories()) {
        const bool trouve = std::any_of(j.begin(), j.end(), [&](const Jeton& t) {
            // Tried as spoken and then through singulier, so list words that themselves end in s,
            // such as "vis", match whatever singulier does to them.
            return std::find(c.mots.begin(), c.mots.end(), t.texte) != c.mots.end() ||
                   std::find(c.mots.begin(), c.mots.end(), singulier(t.texte)) != c.mots.end();
        });
        if (trouve) {
            a.categorie = std::string{c.nom};
            break;
        }
    }

    peremption(a, j, aujourdhui);
    if (emplacements.empty() || !lieu_offert(a, j, emplacements)) lieu_prepose(a, j, texte);

    // A lone year with no unit after it is a date left unread, not a count.
    std::size_t q = 0;
    std::optional<Quantite> lue;
    for (; q < j.size(); ++q) {
        lue = lire_quantite(j, q);
        if (!lue) continue;
        const bool unite_apres = q + lue->jetons < j.size() && unite_du_mot(j[q + lue->jetons].texte);
        if (lue->jetons == 1 && annee_du_mot(j[q].texte) && !unite_apres) {
            // The reset matters when this is the last token: the loop then ends with no quantity
            // instead of the year.
            lue.reset();
            continue;
        }
        break;
    }

    std::size_t debut_nom = 0;
    // Remembers which token was the unit, to notice below when it is all the name consists of.
    std::optional<std::size_t> jeton_unite;
    if (lue) {
        double quantite = lue->valeur;
        debut_nom = q + lue->jetons;
        if (debut_nom < j.size()) {
            if (const auto u = unite_du_mot(j[debut_nom].texte)) {
                jeton_unite = debut_nom;
                // A pack counts as six bottles: "2 packs" gives quantity 12 and unit "bouteille".
                a.unite = *u == "pack" ? std::string{"bouteille"} : std::string{*u};
                if (*u == "pack") quantite *= 6;
                // With a linking word the name starts after it, as in "3 boîtes de thon". Without
                // one, debut_nom stays on the unit, which may itself be the item.
                if (debut_nom + 1 < j.size() && dans(j[debut_nom + 1].texte, {"d", "de", "du", "of", "des"}))
                    debut_nom += 2;
            }
        }
        a.quantite = fini(quantite);

        // Looks for a second quantity followed by a volume: "6 bouteilles d'eau de 50 cl" gives
        // 0.5 litres per unit. When the item is already counted in "L", the volume found is
        // ignored.
        for (std::size_t v = debut_nom; v < j.size(); ++v) {
            const auto w = lire_quantite(j, v);
            if (!w || v + w->jetons >= j.size()) continue;
            const auto f = facteur_volume(j[v + w->jetons].texte);
            if (!f) continue;
            if (a.unite != "L") a.litres_par_unite = fini(w->valeur * *f);
            break;
        }
    }

    auto nom = lire_nom(j, debut_nom, j.size());
    // In "3 piles" the unit is also the name. It is kept if no words stand before the quantity,
    // and replaced by those words otherwise.
    const bool unite_seule = nom && jeton_unite && nom->premier == *jeton_unite && nom->dernier == *jeton_unite;
    if (lue && (!nom || unite_seule)) {
        // "Riz basmati 2 kg": the words before the quantity name the item.
        if (const auto avant = lire_nom(j, 0, q)) nom = avant;
    }
    a.nom = texte_du_nom(texte, j, nom);

    if (!a.categorie && a.unite) a.categorie = categorie_de_unite(*a.unite);
    return a;
}

nlohmann::ordered_json article_dicte_en_json(const ArticleDicte& article) {
    const auto texte = [](const std::optional<std::string>& v) -> nlohmann::ordered_json {
        return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    const auto reel = [](const std::optional<double>& v) -> nlohmann::ordered_json {
        // JSON has no notation for infinity or NaN, hence the finite test even though the reading
        // filters its own values.
        return v && std::isfinite(*v) ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys written.
    nlohmann::ordered_json j;
    j["categorie"] = texte(article.categorie);
    j["nom"] = texte(article.nom);
    j["quantite"] = reel(article.quantite);
    j["unite"] = texte(article.unite);
    j["litres_par_unite"] = reel(article.litres_par_unite);
    j["emplacement"] = texte(article.emplacement);
    j["peremption"] = texte(article.peremption);
    return j;
}

}  // namespace tarvik::saisie_vocale
