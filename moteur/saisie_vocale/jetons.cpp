// Tokens, numbers and dates of dictated sentences (see jetons.h).
#include "moteur/saisie_vocale/jetons.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "moteur/assistant/motifs_partages.h"
#include "moteur/assistant/nombres_textes.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/preparation/formulation.h"

namespace tarvik::saisie_vocale {

namespace {

struct Mot {
    std::string_view mot;
    int valeur;
};

bool dans(std::string_view mot, std::initializer_list<std::string_view> liste) {
    for (auto m : liste)
        if (m == mot) return true;
    return false;
}

// False for an empty view. Since only ASCII digits pass, the byte length is also the number of
// digits, which the three-digit groups and the four-digit years rely on.
bool chiffres_ascii(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// Folded spellings. "un", "une" and "one" are handled in mot_simple, and "six" serves both
// languages with one entry. French numbers such as seventy or eighty have no entry: Lecteur builds
// them from their pieces.
constexpr std::array<Mot, 49> mots_simples{{
    {"deux", 2},       {"trois", 3},      {"quatre", 4},      {"cinq", 5},        {"six", 6},
    {"sept", 7},       {"huit", 8},       {"neuf", 9},        {"dix", 10},        {"onze", 11},
    {"douze", 12},     {"treize", 13},    {"quatorze", 14},   {"quinze", 15},     {"seize", 16},
    {"vingt", 20},     {"trente", 30},    {"quarante", 40},   {"cinquante", 50},  {"soixante", 60},
    {"cent", 100},     {"mille", 1000},   {"two", 2},         {"three", 3},       {"four", 4},
    {"five", 5},       {"seven", 7},      {"eight", 8},       {"nine", 9},        {"ten", 10},
    {"eleven", 11},    {"twelve", 12},    {"thirteen", 13},   {"fourteen", 14},   {"fifteen", 15},
    {"sixteen", 16},   {"seventeen", 17}, {"eighteen", 18},   {"nineteen", 19},   {"twenty", 20},
    {"thirty", 30},    {"forty", 40},     {"fifty", 50},      {"sixty", 60},      {"seventy", 70},
    {"eighty", 80},    {"ninety", 90},    {"hundred", 100},   {"thousand", 1000},
}};

std::optional<int> mot_simple(std::string_view mot) {
    if (dans(mot, {"un", "une", "one"})) return 1;
    for (const Mot& m : mots_simples)
        if (m.mot == mot) return m.valeur;
    return std::nullopt;
}

// ---- The spoken-number reader -------------------------------------------
//
// Words are read one piece at a time (a hyphenated token gives several
// pieces) by a small accumulator: `total` holds the closed thousands,
// `centaines` and `reste` the group being read. The reading can only stop
// at a token boundary, never inside a token nor after a dangling "et".

enum class Genre { aucun, zero, unite, dizaine_simple, dizaine, cent, mille, douzaine, demi, et, a };

// For small numbers `valeur` is what gets added; for hundreds, thousands and dozens the reader's
// methods apply their own factor and look at `genre` alone.
struct Piece {
    Genre genre = Genre::aucun;
    int valeur = 0;
    bool pluriel = false;  // cents, vingts, douzaines, dozens
};

// Multipliers are recognised before the table lookup, because "cent" and "mille" are in
// mots_simples too and would otherwise come out as plain tens.
Piece classer(std::string_view mot) {
    if (mot == "zero") return {Genre::zero, 0};
    if (dans(mot, {"et", "and"})) return {Genre::et, 0};
    // "a" cannot begin a number; it is accepted only after "and", as in "two and a half".
    if (mot == "a") return {Genre::a, 0};
    if (dans(mot, {"demi", "demie", "half"})) return {Genre::demi, 0};
    if (dans(mot, {"douzaine", "dozen"})) return {Genre::douzaine, 12};
    if (dans(mot, {"douzaines", "dozens"})) return {Genre::douzaine, 12, true};
    if (dans(mot, {"cent", "hundred"})) return {Genre::cent, 100};
    if (mot == "cents") return {Genre::cent, 100, true};
    if (dans(mot, {"mille", "thousand"})) return {Genre::mille, 1000};
    // The plural is accepted only after a four, as in "quatre-vingts"; it can neither start a
    // number nor follow a ten.
    if (mot == "vingts") return {Genre::dizaine, 20, true};
    const auto v = mot_simple(mot);
    if (!v) return {};
    if (*v < 10) return {Genre::unite, *v};
    // "dix" has its own kind because it alone combines with sept, huit and neuf. "ten", "onze" and
    // the others from 10 to 19 do not.
    if (*v < 20) return {*v == 10 && mot == "dix" ? Genre::dizaine_simple : Genre::dizaine, *v};
    return {Genre::dizaine, *v};
}

// What the last piece read allows next.
enum class Apres {
    debut, zero, chiffres, unite, dix, adolescent, dizaine, quatre_vingt, cent, mille, demi, douzaine,
    et,        // "et"/"and" waiting for un, une, onze or demi
    et_a,      // "and a" waiting for half
    et_nombre  // "and" after hundred or thousand, waiting for a number word
};

// Reads one number from left to right. Each method that takes a piece returns false when the piece
// cannot continue the number; `apres` carries the grammar and the three sums carry the value.
// Callers start from a fresh object for each number.
struct Lecteur {
    double total = 0;
    double centaines = 0;
    double reste = 0;
    Apres apres = Apres::debut;
    // State before the conjunction, kept because opening it overwrites `apres`. It lets "et onze"
    // be accepted after a ten only.
    Apres avant_et = Apres::debut;
    bool groupes_chiffres = false;  // "1 000": more 3-digit groups may follow
    bool et_anglais = false;        // the pending conjunction is "and"

    double valeur() const { return total + centaines + reste; }
    // False while a conjunction waits for its second half. lire_quantite records a value only when
    // this is true.
    bool complet() const { return apres != Apres::et && apres != Apres::et_a && apres != Apres::et_nombre; }

    bool fin_de_nombre() const { return apres == Apres::demi || apres == Apres::douzaine; }

    // Chooses the next state from what was added, as this decides what may follow: a unit may
    // follow "vingt" but not "douze". It returns true so that callers can chain it after their
    // conditions.
    bool ajouter_petit(const Piece& p) {
        reste += p.valeur;
        apres = p.genre == Genre::unite ? Apres::unite
                : p.genre == Genre::dizaine_simple ? Apres::dix
                : p.valeur < 20 ? Apres::adolescent
                                 : Apres::dizaine;
        return true;
    }

    // Multiplies the small number just read, or takes 1 when there is none: "deux cents" gives 200
    // and "cent" 100. The group can hold hundreds only once, so "deux cent trois cent" is refused
    // at the second "cent".
    bool multiplier_cent() {
        if (centaines != 0 || reste >= 1000) return false;
        centaines = (reste == 0 ? 1 : reste) * 100;
        reste = 0;
        apres = Apres::cent;
        return true;
    }

    // Moves the whole group into `total`: "deux cent mille" closes 200 as 200000, and a bare
    // "mille" counts as 1000. The thousands can be closed only once per number; the hundreds and
    // units after them start again from zero.
    bool fermer_mille() {
        if (total != 0) return false;
        const double groupe = centaines + reste;
        total = (groupe == 0 ? 1 : groupe) * 1000;
        centaines = reste = 0;
        apres = Apres::mille;
        return true;
    }

    // Multiplies everything read so far by twelve: "deux douzaines" gives 24 and "demi-douzaine"
    // 6.
    bool douzaines() {
        total = valeur() * 12;
        centaines = reste = 0;
        apres = Apres::douzaine;
        return true;
    }

    // "and" after a hundred or a thousand may introduce any small number, as in "one hundred and
    // fifty". Elsewhere, and for "et", the stricter list of continuations in suivre applies.
    bool ouvrir_et(std::string_view mot) {
        avant_et = apres;
        et_anglais = mot == "and";
        apres = (mot == "and" && (apres == Apres::cent || apres == Apres::mille)) ? Apres::et_nombre : Apres::et;
        return true;
    }

    // A piece that follows a number already begun.
    bool suivre(std::string_view mot, const Piece& p) {
        const bool petit = p.genre == Genre::unite || p.genre == Genre::dizaine_simple || p.genre == Genre::dizaine;
        switch (apres) {
        case Apres::et:
            // Restricted to the English conjunction, so a French "et à" does not start waiting for
            // "half".
            if (p.genre == Genre::a && et_anglais) {
                apres = Apres::et_a;
                return true;
            }
            if (p.genre == Genre::demi) {
                reste += 0.5;
                apres = Apres::demi;
                return true;
            }
            // "vingt et un", "mille et une", "20 et un": one more once the
            // number has reached twenty.
            if (dans(mot, {"un", "une"}) && valeur() >= 20) {
                reste += 1;
                apres = Apres::unite;
                return true;
            }
            // "soixante et onze" gives 60 + 11 = 71. `reste` excludes the hundreds, so "cent
            // soixante et onze" passes the same test and reaches 171.
            if (avant_et == Apres::dizaine && mot == "onze" && static_cast<long long>(reste) % 100 == 60) {
                reste += 11;
                apres = Apres::adolescent;
                return true;
            }
            return false;
        case Apres::et_a:
            if (mot != "half") return false;
            reste += 0.5;
            apres = Apres::demi;
            return true;
        case Apres::et_nombre:
            if (p.genre == Genre::demi) {
                reste += 0.5;
                apres = Apres::demi;
                return true;
            }
            if (p.genre == Genre::a) {
                apres = Apres::et_a;
                return true;
            }
            // "one thousand and two" adds 2 and returns to the unit state, so a following
            // "hundred" still turns it into 1200.
            return petit && !p.pluriel && ajouter_petit(p);
        default:
            break;
        }
        // "une douzaine et demie": a dozen still takes its "et".
        if (apres == Apres::douzaine && p.genre == Genre::et) return ouvrir_et(mot);
        // A half is final unless a dozen follows it: "half dozen" gives 0.5 * 12 = 6. After a
        // dozen, nothing but the conjunction handled above is taken.
        if (fin_de_nombre()) return apres == Apres::demi && p.genre == Genre::douzaine && douzaines();
        switch (p.genre) {
        case Genre::et:
            return ouvrir_et(mot);
        case Genre::cent:
            return apres != Apres::cent && multiplier_cent();
        case Genre::mille:
            return apres != Apres::mille && fermer_mille();
        case Genre::douzaine:
            return douzaines();
        case Genre::unite:
            // `reste` already holds the ten, so "dix-sept" gives 10 + 7. The same step ends
            // "soixante-dix-sept": 60, then 70, then 77. Units below seven are refused, as French
            // has single words for 11 to 16.
            if (apres == Apres::dix && p.valeur >= 7) {  // dix-sept, dix-huit, dix-neuf
                reste += p.valeur;
                apres = Apres::adolescent;
                return true;
            }
            if (apres == Apres::dizaine || apres == Apres::quatre_vingt) return ajouter_petit(p);
            break;
        case Genre::dizaine_simple:
        case Genre::dizaine:
            // The 4 is already in `reste`, so adding 76 turns it into 80. "cent quatre-vingt"
            // keeps 100 in `centaines` and gives 180. The test looks for exactly four, hence
            // "vingt-quatre vingt" stops at 24.
            if (dans(mot, {"vingt", "vingts"}) && apres == Apres::unite && static_cast<long long>(reste) % 100 == 4) {
                reste += 76;
                apres = Apres::quatre_vingt;
                return true;
            }
            if (p.pluriel) return false;
            // French counts past ten on sixty and eighty: "soixante-douze" gives 72 and
            // "quatre-vingt-onze" 91. After another ten the piece is refused, so "vingt douze"
            // reads as 20.
            if (p.valeur < 20 && (apres == Apres::quatre_vingt ||
                                  (apres == Apres::dizaine && static_cast<long long>(reste) % 100 == 60)))
                return ajouter_petit(p);
            break;
        default:
            break;
        }
        // Reached by small numbers that no rule above has taken: "deux cent cinquante" adds 50 to
        // 200, and "mille neuf cents" adds 9 here before "cents" makes it 900.
        if (apres == Apres::cent || apres == Apres::mille) return petit && !p.pluriel && ajouter_petit(p);
        return false;
    }

    // The first piece of a number.
    bool commencer(const Piece& p) {
        // "cents", "vingts" and "douzaines" need a number before them, so they cannot open one.
        if (p.pluriel) return false;
        switch (p.genre) {
        case Genre::zero:
            apres = Apres::zero;
            return true;
        case Genre::unite:
        case Genre::dizaine_simple:
        case Genre::dizaine:
            return ajouter_petit(p);
        case Genre::cent:
            return multiplier_cent();
        case Genre::mille:
            return fermer_mille();
        case Genre::douzaine:
            // Set directly, because douzaines() would multiply an empty reading and give 0.
            reste = 12;
            apres = Apres::douzaine;
            return true;
        case Genre::demi:
            reste = 0.5;
            apres = Apres::demi;
            return true;
        default:
            return false;
        }
    }

    bool lire(std::string_view mot) {
        const Piece p = classer(mot);
        if (p.genre == Genre::aucun) return false;
        if (apres == Apres::debut) return commencer(p);
        // "2 douzaines" gives 24 and "20 et un" 21, while "3 quatre" stops at 3: a figure and a
        // plain number word stay two numbers.
        if (apres == Apres::zero || apres == Apres::chiffres) {
            // Only multipliers and "et demi" follow a bare figure.
            if (p.genre == Genre::et || p.genre == Genre::cent || p.genre == Genre::mille ||
                p.genre == Genre::douzaine)
                return suivre(mot, p);
            return false;
        }
        return suivre(mot, p);
    }

    // A whole token: every piece of a hyphenated word must read, or none.
    bool lire_jeton(std::string_view texte) {
        // Joins groups written with spaces: "12 500" gives 12 * 1000 + 500. The state must still
        // be that of bare figures, so a group of digits after a number word is not absorbed.
        if (chiffres_ascii(texte) && texte.size() == 3 && groupes_chiffres && apres == Apres::chiffres) {
            reste = reste * 1000 + nombre_du_mot(texte).value_or(0);
            return true;
        }
        // A compound can fail after some of its pieces have changed the sums, as in "vingt-chats";
        // the copy restores the state before the token.
        const Lecteur avant = *this;
        std::size_t depuis = 0;
        while (true) {
            const auto tiret = texte.find('-', depuis);
            const auto piece = texte.substr(depuis, tiret == std::string_view::npos ? std::string_view::npos
                                                                                     : tiret - depuis);
            // An empty piece comes from an empty token or from a leading, trailing or doubled
            // hyphen, and refuses the whole token.
            if (piece.empty() || !lire(piece)) {
                *this = avant;
                return false;
            }
            if (tiret == std::string_view::npos) break;
            depuis = tiret + 1;
        }
        // A hyphen joins the words of one number, never a conjunction left open.
        if (texte.find('-') != std::string_view::npos && !complet()) {
            *this = avant;
            return false;
        }
        return true;
    }
};

// ---- Folding ---------------------------------------------------------------

struct Repli {
    std::string_view de;
    std::string_view vers;
};

// Keys are lower case, since replier_jeton lowers the text first. A character that is not listed
// keeps its accent, and a word containing it matches only a list spelled the same way.
constexpr std::array<Repli, 23> replis{{
    {"à", "a"}, {"á", "a"}, {"â", "a"}, {"ä", "a"}, {"æ", "ae"}, {"ç", "c"}, {"è", "e"}, {"é", "e"},
    {"ê", "e"}, {"ë", "e"}, {"í", "i"}, {"î", "i"}, {"ï", "i"}, {"ó", "o"}, {"ô", "o"}, {"ö", "o"},
    {"ù", "u"}, {"ú", "u"}, {"û", "u"}, {"ü", "u"}, {"ÿ", "y"}, {"œ", "oe"}, {"’", "'"},
}};

// `formes` must be in folded spelling, plurals included, as lookups compare exactly. `canonique`
// is the form handed back and keeps its accents.
struct Unite {
    std::string_view canonique;
    std::vector<std::string_view> formes;
};

// Built on the first call and kept until the program ends; the language makes that initialisation
// thread-safe.
const std::array<Unite, 23>& vocabulaire_unites() {
    static const std::array<Unite, 23> table{{
        {"L", {"l", "litre", "litres", "liter", "liters", "lt"}},
        {"gal", {"gal", "gallon", "gallons"}},
        {"bouteille", {"bouteille", "bouteilles", "bottle", "bottles"}},
        {"bidon", {"bidon", "bidons", "jerrican", "jerricans", "jerrycan", "jerrycans", "jug", "jugs"}},
        {"pack", {"pack", "packs"}},
        {"boîte", {"boite", "boites", "conserve", "conserves", "can", "cans", "tin", "tins", "box", "boxes"}},
        {"sachet", {"sachet", "sachets", "bag", "bags", "pouch", "pouches"}},
        {"paquet", {"paquet", "paquets", "packet", "packets", "package", "packages"}},
        {"bocal", {"bocal", "bocaux", "jar", "jars"}},
        {"kg", {"kg", "kilo", "kilos", "kilogramme", "kilogrammes", "kilogram", "kilograms"}},
        {"lb", {"lb", "lbs", "pound", "pounds"}},
        {"g", {"g", "gramme", "grammes", "gram", "grams"}},
        {"oz", {"oz", "once", "onces", "ounce", "ounces"}},
        {"ration", {"ration", "rations"}},
        {"flacon", {"flacon", "flacons", "vial", "vials"}},
        {"tube", {"tube", "tubes"}},
        {"plaquette", {"plaquette", "plaquettes", "blister", "blisters"}},
        {"rouleau", {"rouleau", "rouleaux", "roll", "rolls"}},
        {"pile", {"pile", "piles", "battery", "batteries"}},
        {"cartouche", {"cartouche", "cartouches", "cartridge", "cartridges", "canister", "canisters"}},
        {"bougie", {"bougie", "bougies", "candle", "candles"}},
        {"lot", {"lot", "lots"}},
        {"unité", {"unite", "unites", "unit", "units", "piece", "pieces"}},
    }};
    return table;
}

}  // namespace

std::vector<Jeton> decouper_jetons(std::string_view phrase) {
    std::vector<Jeton> jetons;
    // Each token is folded after the split, never the sentence before it. Folding changes lengths
    // ("bébé" goes from six bytes to four), so offsets taken from folded text would no longer
    // point into the dictated sentence.
    for (const Correspondance& c : assistant::motif_jetons_dictee().toutes(phrase))
        jetons.push_back({replier_jeton(phrase.substr(c.debut, c.fin - c.debut)), c.debut, c.fin});
    return jetons;
}

std::string replier_jeton(std::string_view texte) {
    const std::string bas = minuscules(texte);
    std::string sortie;
    sortie.reserve(bas.size());
    for (std::size_t i = 0; i < bas.size();) {
        bool remplace = false;
        // ASCII bytes skip the table. A multi-byte character without an entry is copied byte by
        // byte and comes out intact, since each key begins with a lead byte and cannot match in
        // the middle of a character.
        if (static_cast<unsigned char>(bas[i]) >= 0x80) {
            for (const Repli& r : replis) {
                if (bas.compare(i, r.de.size(), r.de) == 0) {
                    sortie += r.vers;
                    i += r.de.size();
                    remplace = true;
                    break;
                }
            }
        }
        if (!remplace) sortie += bas[i++];
    }
    return sortie;
}

// Works on endings alone, with no dictionary, so singular words lose a final s or x as well:
// "noix" gives "noi". Compare the result with values cut the same way, or try the uncut token too.
std::string singulier(std::string_view jeton) {
    const std::string t(jeton);
    // Short words such as "bus" or "gaz" stay whole.
    if (nombre_caracteres(t) <= 3) return t;
    const auto finit = [&](std::string_view fin) { return t.ends_with(fin); };
    // Tested before "aux", which would turn "gateaux" into "gateal".
    if (finit("eaux")) return t.substr(0, t.size() - 1);
    if (finit("aux")) return t.substr(0, t.size() - 3) + "al";
    if (finit("s") || finit("x")) return t.substr(0, t.size() - 1);
    return t;
}

std::optional<double> nombre_du_mot(std::string_view jeton) {
    if (jeton.empty()) return std::nullopt;
    if (jeton.front() >= '0' && jeton.front() <= '9') {
        std::string point(jeton);
        for (char& c : point)
            if (c == ',') c = '.';
        double v = 0;
        // from_chars ignores the locale, and the fixed format refuses exponents. The end check
        // requires the whole token to be read: "1,5" gives 1.5, while "12kg" and "1.500,5" give
        // nothing.
        const auto [fin, erreur] = std::from_chars(point.data(), point.data() + point.size(), v,
                                                   std::chars_format::fixed);
        if (erreur != std::errc() || fin != point.data() + point.size()) return std::nullopt;
        return v;
    }
    if (dans(jeton, {"un", "une", "one"})) return 1;
    if (jeton == "six") return 6;
    if (jeton == "zero") return 0;
    if (dans(jeton, {"demi", "demie", "half"})) return 0.5;
    if (dans(jeton, {"douzaine", "dozen"})) return 12;
    if (const auto compose = assistant::mots_nombres(jeton)) return *compose;
    if (const auto simple = mot_simple(jeton)) return *simple;
    return std::nullopt;
}

// Greedy: extends the number token by token and returns the last point where it was complete.
// Empty when the index is past the end or no number starts there.
std::optional<Quantite> lire_quantite(const std::vector<Jeton>& jetons, std::size_t indice) {
    if (indice >= jetons.size()) return std::nullopt;
    const std::string& premier = jetons[indice].texte;
    Lecteur lecteur;
    if (premier.empty()) return std::nullopt;
    if (premier.front() >= '0' && premier.front() <= '9') {
        const auto v = nombre_du_mot(premier);
        if (!v) return std::nullopt;
        lecteur.reste = *v;
        lecteur.apres = Apres::chiffres;
        // Only a first figure of one to three digits can open spaced groups: "1 000" is one
        // number, whereas "2025 100" stays two.
        lecteur.groupes_chiffres = chiffres_ascii(premier) && premier.size() <= 3;
    } else if (!lecteur.lire_jeton(premier) || !lecteur.complet()) {
        // A compound the piece reader does not take may still be a number word.
        const auto v = nombre_du_mot(premier);
        if (!v) return std::nullopt;
        // A value found this way stands alone; the following tokens are not tried.
        return Quantite{*v, 1};
    }
    Quantite lue{lecteur.valeur(), 1};
    for (std::size_t i = indice + 1; i < jetons.size(); ++i) {
        if (!lecteur.lire_jeton(jetons[i].texte)) break;
        // Recorded only on complete readings, so a dangling conjunction is given back. In "trois
        // et un chat", "et" is taken provisionally, "un" is refused because 3 is under 20, and the
        // result is 3 with one token used.
        if (lecteur.complet()) lue = {lecteur.valeur(), i - indice + 1};
        if (lecteur.apres != Apres::chiffres) lecteur.groupes_chiffres = false;
    }
    return lue;
}

// Full names in folded spelling, French or English, giving 1 to 12. Abbreviations are not
// recognised.
std::optional<int> mois_du_mot(std::string_view jeton) {
    static constexpr std::array<std::array<std::string_view, 2>, 12> mois{{
        {"janvier", "january"}, {"fevrier", "february"}, {"mars", "march"},      {"avril", "april"},
        {"mai", "may"},         {"juin", "june"},        {"juillet", "july"},    {"aout", "august"},
        {"septembre", "september"}, {"octobre", "october"}, {"novembre", "november"}, {"decembre", "december"},
    }};
    for (std::size_t i = 0; i < mois.size(); ++i)
        if (mois[i][0] == jeton || mois[i][1] == jeton) return static_cast<int>(i + 1);
    return std::nullopt;
}

std::optional<int> annee_du_mot(std::string_view jeton) {
    if (jeton.size() != 4 || !chiffres_ascii(jeton)) return std::nullopt;
    int annee = 0;
    std::from_chars(jeton.data(), jeton.data() + 4, annee);
    // Both bounds are included. Four-digit figures outside them, such as "1500", are not taken for
    // years.
    if (annee < 2000 || annee > 2100) return std::nullopt;
    return annee;
}

std::optional<std::string> date_iso(std::int64_t annee, std::int64_t mois, std::int64_t jour) {
    // The month is checked before jours_du_mois is called, and the 64-bit values are narrowed to
    // int only once their ranges are known.
    if (annee < 2000 || annee > 2100 || mois < 1 || mois > 12) return std::nullopt;
    if (jour < 1 || jour > jours_du_mois(annee, mois)) return std::nullopt;
    // Sized for any int, as the compiler counts it; the checks above keep it to ten bytes.
    char texte[40];
    const int longueur = std::snprintf(texte, sizeof texte, "%04d-%02d-%02d", static_cast<int>(annee),
                                       static_cast<int>(mois), static_cast<int>(jour));
    return std::string(texte, static_cast<std::size_t>(longueur));
}

std::optional<std::string> fin_de_mois(std::int64_t annee, std::int64_t mois) {
    // Repeats the checks of date_iso because jours_du_mois is evaluated first, as an argument of
    // that call.
    if (annee < 2000 || annee > 2100 || mois < 1 || mois > 12) return std::nullopt;
    return date_iso(annee, mois, jours_du_mois(annee, mois));
}

// Expects a folded token: "à" must already be "a". An unknown word falls in class 2 and is not an
// error.
int classe_preposition(std::string_view jeton) {
    if (dans(jeton, {"a", "au", "aux", "at", "en"})) return 0;
    if (dans(jeton, {"dans", "sous", "in", "under", "inside"})) return 1;
    return 2;
}

std::string majuscule_initiale(std::string_view texte) { return preparation::majuscule_initiale(texte); }

// Exact comparison, with no call to singulier: a plural is found because it is listed. The
// returned view points to a string literal and stays valid for the whole run.
std::optional<std::string_view> unite_du_mot(std::string_view jeton) {
    for (const Unite& u : vocabulaire_unites())
        for (auto forme : u.formes)
            if (forme == jeton) return u.canonique;
    return std::nullopt;
}

}  // namespace tarvik::saisie_vocale
