/*
 * Converts the station's records to JSON and back. A reader sends its text through
 * lire_json_strict, wraps the parsed value in Champs, then passes each value through a typed check
 * that throws Erreur. Writing takes two routes: builders that fill an ordered_json, and
 * serialisers that append compact text straight to a string. Contacts and messages have both
 * routes, so a change to one must be made in the other. The key lists given to Champs must also
 * stay in the order the writers use, because a record read from an array finds its values by
 * position alone.
 */
#include "radio/poste/json_poste.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::radio {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Only reading checks against this list, through etat_parmi; the writers copy the state as it
// stands. A state missing here makes every message that carries it unreadable. The array size must
// equal the number of names: a larger one would leave null pointers at the end, which etat_parmi
// would compare as strings.
constexpr std::array<const char*, 7> etats_message = {"en-attente", "emis",      "remis", "lu",
                                                      "non-remis",  "non-emis", "recu"};
constexpr std::array<const char*, 7> etats_transfert = {"propose", "en-attente", "en-cours", "interrompu",
                                                        "termine", "erreur",     "refuse"};

template <class T>
ordered_json ou_nul(const std::optional<T>& valeur) {
    // Both branches are built as ordered_json because the conditional operator needs one common
    // type for the value and the null.
    return valeur ? ordered_json(*valeur) : ordered_json(nullptr);
}

ordered_json reel_ou_nul(double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); }

ordered_json f32_ou_nul(const std::optional<float>& v) { return f32_en_json(v); }

// The pair keeps its order, and each half is tested by itself, so one non-finite number becomes
// null without dropping the other.
ordered_json position_ou_nul(const std::optional<std::array<double, 2>>& p) {
    if (!p) return nullptr;
    return ordered_json::array({reel_ou_nul((*p)[0]), reel_ou_nul((*p)[1])});
}

// The values of one record, by key from an object or by place from an array.
class Champs {
public:
    // An array may be shorter than the key list, and its missing tail then counts as absent keys;
    // a longer one is refused, since the extra values have no key. With `tableau_permis` false an
    // array falls through to the object test and is refused there.
    Champs(const json& valeur, std::initializer_list<const char*> cles, bool tableau_permis = true)
        : valeur_(valeur), cles_(cles) {
        if (valeur.is_array() && tableau_permis) {
            if (valeur.size() > cles_.size()) throw Erreur("enregistrement : trop de valeurs");
        } else if (!valeur.is_object()) {
            throw Erreur("enregistrement : objet JSON attendu");
        }
    }

    // nullptr when the key is absent.
    const json* trouver(std::size_t i) const {
        // A contact given as [5, "A", 0] yields places 0 to 2 and nullptr from place 3 on. A value
        // that is present but null still gives a pointer, so absent and null stay distinct for the
        // caller.
        if (valeur_.is_array()) return i < valeur_.size() ? &valeur_[i] : nullptr;
        const auto it = valeur_.find(cles_[i]);
        return it == valeur_.end() ? nullptr : &*it;
    }
    // Only absence is refused here. A null in a required place passes, then fails the type check
    // of whichever reader receives it.
    const json& exiger(std::size_t i) const {
        const json* v = trouver(i);
        if (!v) throw Erreur(std::string("clé « ") + cles_[i] + " » manquante");
        return *v;
    }
    const char* cle(std::size_t i) const { return cles_[i]; }

private:
    // Held by reference, so the parsed value must outlive this object; that is why
    // lire_lien_groupe and lire_identite keep theirs in a named variable.
    const json& valeur_;
    // A copy of the pointers, since the initializer list's own array ends with the constructor
    // call. The names themselves must be string literals or live at least as long.
    std::vector<const char*> cles_;
};

Erreur mauvais_type(const char* cle, const char* attendu) {
    return Erreur(std::string("clé « ") + cle + " » : " + attendu + " attendu");
}

// T is expected to be an unsigned type: every negative value is refused, and the upper bound is
// that of T. For std::uint8_t, 255 passes while 256 and -1 are out of range.
template <class T>
T entier(const json& v, const char* cle) {
    // The JSON library stores 5.0 as a float, so a whole number written with a decimal point is
    // refused as a wrong type.
    if (!v.is_number_integer()) throw mauvais_type(cle, "entier");
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > std::numeric_limits<T>::max()) throw Erreur(std::string("clé « ") + cle + " » : hors limites");
        return static_cast<T>(n);
    }
    // The parser stores non-negative integers as unsigned, so parsed text arrives here only when
    // negative. A json value built in code from a signed int may be positive and still take this
    // path. The sign is tested first because the cast to unsigned would turn -1 into a huge
    // number.
    const auto n = v.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max())
        throw Erreur(std::string("clé « ") + cle + " » : hors limites");
    return static_cast<T>(n);
}

double nombre(const json& v, const char* cle) {
    if (!v.is_number()) throw mauvais_type(cle, "nombre");
    return v.get<double>();
}

float nombre_f32(const json& v, const char* cle) {
    const double d = nombre(v, cle);
    // Tested before the cast, because converting a double outside the float range is undefined
    // behaviour. 1e39 is refused, the largest float being about 3.4e38.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        throw Erreur(std::string("clé « ") + cle + " » : hors limites");
    return static_cast<float>(d);
}

std::string texte(const json& v, const char* cle) {
    if (!v.is_string()) throw mauvais_type(cle, "texte");
    return v.get<std::string>();
}

bool booleen(const json& v, const char* cle) {
    if (!v.is_boolean()) throw mauvais_type(cle, "booléen");
    return v.get<bool>();
}

// Treats a missing key and an explicit null alike, as the writers give absent values as null. Any
// other value goes to `lire`, whose error passes through: a wrong type is never taken as absence.
// The optional's type is deduced from what `lire` returns.
template <class F>
auto ou_absent(const Champs& c, std::size_t i, F lire) -> std::optional<decltype(lire(json(), ""))> {
    const json* v = c.trouver(i);
    if (!v || v->is_null()) return std::nullopt;
    return lire(*v, c.cle(i));
}

template <class T>
std::optional<T> entier_ou_absent(const Champs& c, std::size_t i) {
    return ou_absent(c, i, [](const json& v, const char* cle) { return entier<T>(v, cle); });
}

std::optional<std::string> texte_ou_absent(const Champs& c, std::size_t i) { return ou_absent(c, i, texte); }

std::optional<float> f32_ou_absent(const Champs& c, std::size_t i) { return ou_absent(c, i, nombre_f32); }

// Exactly two numbers are needed; [48.1] or three values throw rather than giving a partial
// position.
std::optional<std::array<double, 2>> position_ou_absent(const Champs& c, std::size_t i) {
    return ou_absent(c, i, [](const json& v, const char* cle) {
        if (!v.is_array() || v.size() != 2) throw mauvais_type(cle, "tableau de deux nombres");
        return std::array<double, 2>{nombre(v[0], cle), nombre(v[1], cle)};
    });
}

// One bad element fails the whole list, and with it the record that holds it.
template <class T>
std::vector<T> entiers(const json& v, const char* cle) {
    if (!v.is_array()) throw mauvais_type(cle, "tableau");
    std::vector<T> liste;
    liste.reserve(v.size());
    for (const auto& e : v) liste.push_back(entier<T>(e, cle));
    return liste;
}

// Compares the exact text, case included, and returns the string itself, so the order of the names
// in the list has no meaning.
template <std::size_t N>
std::string etat_parmi(const json& v, const char* cle, const std::array<const char*, N>& valeurs) {
    std::string e = texte(v, cle);
    if (std::none_of(valeurs.begin(), valeurs.end(), [&](const char* x) { return e == x; }))
        throw Erreur(std::string("clé « ") + cle + " » : valeur inconnue");
    return e;
}

ReponseRadio reponse_depuis_json(const json& v) {
    const Champs c(v, {"empreinte_index", "passages", "refus"});
    // The values fill the structure by position, so this order must follow its members as well as
    // the key list above. The same holds for the other readers that return a braced list.
    return {entier<std::uint32_t>(c.exiger(0), c.cle(0)), entiers<std::uint32_t>(c.exiger(1), c.cle(1)),
            booleen(c.exiger(2), c.cle(2))};
}

AppareilConnu appareil_depuis_json(const json& v) {
    const Champs c(v, {"appareil", "nom", "vu", "synchro"});
    return {entier<std::uint64_t>(c.exiger(0), c.cle(0)), texte(c.exiger(1), c.cle(1)),
            entier<std::uint64_t>(c.exiger(2), c.cle(2)), entier_ou_absent<std::uint64_t>(c, 3)};
}

// A syntax error, or a value that is not an array, fails the whole read; only errors inside an
// element are counted and passed over.
template <class T, class F>
ListeLue<T> lire_liste(std::string_view texte_liste, F depuis_json) {
    const json valeur = lire_json_strict(texte_liste);
    if (!valeur.is_array()) throw Erreur("tableau JSON attendu");
    ListeLue<T> liste;
    liste.valides.reserve(valeur.size());
    for (const auto& e : valeur) {
        try {
            // The conversion ends before push_back starts, so a refused element leaves nothing
            // behind in `valides`. Only Erreur is caught; any other exception, such as a failed
            // allocation, leaves the function.
            liste.valides.push_back(depuis_json(e));
        } catch (const Erreur&) {
            ++liste.ecartes;
        }
    }
    return liste;
}

}  // namespace

double reel_court(float valeur) {
    // Infinities and NaN have no decimal digits to go through, so they are returned as they are;
    // f32_en_json turns them away before calling.
    if (!std::isfinite(valeur)) return valeur;
    // from_chars, not strtod: strtod follows LC_NUMERIC, and under French
    // would read "3.71" as 3.
    char tampon[32];
    // to_chars gives the fewest digits that identify the float, and reading those as a double
    // gives the double nearest to that decimal. The float 6.4 becomes "6.4", then the double 6.4,
    // whereas a plain cast would give 6.400000095367432.
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, valeur).ptr;
    double court = 0;
    std::from_chars(tampon, fin, court);
    return court;
}

// Keys come out in the order they are assigned here, because ordered_json keeps insertion order.
// serialiser_message_radio and the key list of message_radio_depuis_json repeat that order, so a
// new key has to be added in all three.
ordered_json message_radio_en_json(const MessageRadio& m) {
    ordered_json j;
    j["id"] = m.id;
    j["le_ms"] = m.le_ms;
    j["de"] = m.de;
    j["vers"] = m.vers;
    j["genre"] = m.genre;
    j["texte"] = m.texte;
    j["position"] = position_ou_nul(m.position);
    j["etat"] = m.etat;
    j["erreur"] = ou_nul(m.erreur);
    j["question"] = ou_nul(m.question);
    if (m.reponse) {
        ordered_json r;
        r["empreinte_index"] = m.reponse->empreinte_index;
        r["passages"] = m.reponse->passages;
        r["refus"] = m.reponse->refus;
        j["reponse"] = std::move(r);
    } else {
        j["reponse"] = nullptr;
    }
    j["snr"] = f32_ou_nul(m.snr);
    j["numero"] = ou_nul(m.numero);
    j["lu"] = m.lu;
    j["recu_par"] = m.recu_par;
    return j;
}

// Tied in the same way to serialiser_contact and contact_depuis_json: same keys, same order.
ordered_json contact_en_json(const Contact& c) {
    ordered_json j;
    j["noeud"] = c.noeud;
    j["indicatif"] = c.indicatif;
    j["vu_le_ms"] = c.vu_le_ms;
    j["position"] = position_ou_nul(c.position);
    j["statut"] = ou_nul(c.statut);
    j["pelmun"] = c.pelmun;
    j["position_le_ms"] = ou_nul(c.position_le_ms);
    j["snr"] = f32_ou_nul(c.snr);
    j["batterie"] = ou_nul(c.batterie);
    j["secteur"] = c.secteur;
    j["batterie_le_ms"] = ou_nul(c.batterie_le_ms);
    return j;
}

ordered_json etat_module_en_json(const EtatModule& e) {
    ordered_json j;
    j["charge"] = ou_nul(e.charge);
    j["secteur"] = e.secteur;
    j["tension_v"] = f32_en_json(e.tension_v);
    j["le_ms"] = e.le_ms;
    j["autonomie_min"] = ou_nul(e.autonomie_min);
    return j;
}

ordered_json etat_wifi_local_en_json(const EtatWifiLocal& e) {
    ordered_json j;
    j["actif"] = e.actif;
    j["en_service"] = e.en_service;
    j["groupe"] = e.groupe;
    j["port"] = e.port;
    j["erreur"] = ou_nul(e.erreur);
    // Created as an empty array so that a station with no terminals gives [] and not null.
    ordered_json terminaux = ordered_json::array();
    for (const TerminalWifi& t : e.terminaux) {
        ordered_json x;
        x["noeud"] = t.noeud;
        x["indicatif"] = t.indicatif;
        x["adresse"] = t.adresse;
        x["port"] = t.port;
        x["vu_le_ms"] = t.vu_le_ms;
        x["a_jour"] = t.a_jour;
        terminaux.push_back(std::move(x));
    }
    j["terminaux"] = std::move(terminaux);
    return j;
}

ordered_json objet_enregistre_en_json(const ObjetEnregistre& o) {
    ordered_json j;
    j["objet"] = o.objet;
    j["de"] = o.de;
    j["le_ms"] = o.le_ms;
    j["a_diffuser"] = o.a_diffuser;
    return j;
}

// The array form of a transfer depends on this order matching the key list in
// transfert_depuis_json.
ordered_json transfert_en_json(const Transfert& t) {
    ordered_json j;
    j["id"] = t.id;
    j["source"] = t.source;
    j["indicatif"] = t.indicatif;
    j["genre"] = t.genre;
    j["offre"] = t.offre;
    j["nom"] = t.nom;
    j["version"] = t.version;
    j["octets"] = t.octets;
    j["sha256"] = t.sha256;
    j["pour"] = t.pour;
    j["fait"] = t.fait;
    j["debit"] = reel_ou_nul(t.debit);
    j["etat"] = t.etat;
    j["erreur"] = ou_nul(t.erreur);
    j["le_ms"] = t.le_ms;
    j["chemin"] = ou_nul(t.chemin);
    j["masque"] = t.masque;
    return j;
}

ordered_json groupe_appareils_en_json(const GroupeAppareils& g) {
    ordered_json j;
    j["cle"] = g.cle;
    j["actif"] = g.actif;
    j["nom"] = g.nom;
    ordered_json appareils = ordered_json::array();
    for (const auto& a : g.appareils) {
        ordered_json e;
        e["appareil"] = a.appareil;
        e["nom"] = a.nom;
        e["vu"] = a.vu;
        e["synchro"] = ou_nul(a.synchro);
        appareils.push_back(std::move(e));
    }
    j["appareils"] = std::move(appareils);
    return j;
}

namespace {

// The compact forms written byte by byte: every save rewrites every
// message, and the numbers need the shortest round-trip text, which the
// JSON library's own writer does not always give.
void ecrire_entier(std::string& s, std::uint64_t v) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error
    // code needs no test.
    char tampon[24];
    s.append(tampon, std::to_chars(tampon, tampon + sizeof tampon, v).ptr);
}

template <class T>
void ecrire_entier_ou_nul(std::string& s, const std::optional<T>& v) {
    if (v)
        ecrire_entier(s, *v);
    else
        s += "null";
}

// The length of the valid UTF-8 sequence at `t[i]`, or 0.
std::size_t sequence_utf8(std::string_view t, std::size_t i) {
    const auto o = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char c = o(i);
    if (c < 0x80) return 1;
    std::size_t n;
    std::uint32_t point;
    // The lead byte gives the length and the first bits of the code point. 80 to BF are
    // continuation bytes, C0 and C1 could only begin overlong forms, and F5 and above would exceed
    // U+10FFFF, so all of them return 0.
    if (c >= 0xC2 && c <= 0xDF) n = 2, point = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, point = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, point = c & 0x07;
    else return 0;
    // Must come before the loop, which reads up to `n` - 1 bytes past `i`; a sequence cut off by
    // the end of the text is invalid.
    if (i + n > t.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((o(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29
        // gives 0xE9, the letter é.
        point = point << 6 | (o(i + k) & 0x3F);
    }
    // Refuses code points written with more bytes than they need, those above the Unicode limit,
    // and the surrogate halves D800 to DFFF. Two-byte forms need no such test, since a lead of C2
    // or more already gives at least 0x80.
    if ((n == 3 && point < 0x800) || (n == 4 && point < 0x10000) || point > 0x10FFFF ||
        (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return n;
}

// A JSON string; a byte that is not valid UTF-8 becomes U+FFFD, so writing
// never fails.
void ecrire_chaine(std::string& s, std::string_view t) {
    s += '"';
    for (std::size_t i = 0; i < t.size();) {
        const char c = t[i];
        const std::size_t n = sequence_utf8(t, i);
        if (n == 0) {
            s += "\xEF\xBF\xBD";
            // Only one byte is skipped, so reading resumes at the next possible start. The bytes
            // E2 82 followed by A give two replacement characters, then the A, which is not
            // swallowed.
            ++i;
            continue;
        }
        if (n > 1) {
            s.append(t.substr(i, n));
            i += n;
            continue;
        }
        // From here the character is a single ASCII byte. The quote, the backslash and everything
        // below 0x20 must be escaped in JSON; the rest goes out unchanged.
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\b': s += "\\b"; break;
            case '\f': s += "\\f"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char u[8];
                    std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(c));
                    s += u;
                } else {
                    s += c;
                }
        }
        ++i;
    }
    s += '"';
}

void ecrire_chaine_ou_nul(std::string& s, const std::optional<std::string>& t) {
    if (t)
        ecrire_chaine(s, *t);
    else
        s += "null";
}

void ecrire_booleen(std::string& s, bool b) { s += b ? "true" : "false"; }

void ecrire_f32_ou_nul(std::string& s, const std::optional<float>& v) {
    if (v)
        ecrire_reel_f32(s, *v);
    else
        s += "null";
}

void ecrire_liste_u32(std::string& s, const std::vector<std::uint32_t>& liste) {
    s += '[';
    for (std::size_t i = 0; i < liste.size(); ++i) {
        if (i) s += ',';
        ecrire_entier(s, liste[i]);
    }
    s += ']';
}

// Opens the next member of an object whose '{' is written.
void cle(std::string& s, const char* nom, bool premier = false) {
    if (!premier) s += ',';
    s += '"';
    s += nom;
    s += "\":";
}

}  // namespace

namespace {

// The shortest digits of `v` (from its shortest scientific text), laid out
// as the JSON library lays a float out: fixed between 1e-5 and 1e15, a
// whole value with ".0", the exponent signed with at least two digits.
template <class Reel>
void ecrire_reel(std::string& s, Reel v) {
    // JSON has no text for infinity or NaN, and the digit handling below assumes a mantissa and an
    // exponent.
    if (!std::isfinite(v)) {
        s += "null";
        return;
    }
    if (v == 0) {
        s += std::signbit(v) ? "-0.0" : "0.0";
        return;
    }
    char tampon[48];
    // Called with the value's own type, so a float gets the digits that suffice for 32 bits.
    // Converting it to double first would bring out the longer expansion.
    const char* fin = std::to_chars(tampon, tampon + sizeof tampon, v, std::chars_format::scientific).ptr;
    const std::string_view texte(tampon, static_cast<std::size_t>(fin - tampon));
    const std::size_t e = texte.find('e');
    std::string_view mantisse = texte.substr(0, e);
    // The sign is written now and removed, so that `chiffres` holds digits only and `k` counts
    // nothing else.
    if (mantisse.front() == '-') {
        s += '-';
        mantisse.remove_prefix(1);
    }
    std::string chiffres;
    for (const char c : mantisse)
        if (c != '.') chiffres += c;
    int exposant = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over; a minus sign is left
    // for it to read.
    std::from_chars(texte.data() + e + (texte[e + 1] == '+' ? 2 : 1), texte.data() + texte.size(), exposant);
    const int k = static_cast<int>(chiffres.size());
    // The value equals 0.chiffres times ten to the power `n`. For 1500 the text is 1.5e+03: the
    // digits are 15, `k` is 2 and `n` is 4.
    const int n = exposant + 1;  // the decimal point's place after the first digit
    constexpr int min_exp = -4, max_exp = 15;
    // Whole values: the digits are padded with zeros up to the point. 1500 gives 15, two zeros and
    // .0, so 1500.0; the suffix keeps the number a float when it is read again.
    if (k <= n && n <= max_exp) {
        s += chiffres;
        s.append(static_cast<std::size_t>(n - k), '0');
        // The point falls inside the digits. 6.4 has the digits 64 and `n` = 1, which splits them
        // into 6 and 4.
        s += ".0";
    } else if (0 < n && n <= max_exp) {
        s += chiffres.substr(0, static_cast<std::size_t>(n));
        s += '.';
        // Small values: 0.0001 has `n` = -3, so three zeros go between the point and the 1. At
        // 1e-05 `n` is -4 and the exponent form below takes over.
        s += chiffres.substr(static_cast<std::size_t>(n));
    } else if (min_exp < n && n <= 0) {
        s += "0.";
        s.append(static_cast<std::size_t>(-n), '0');
        s += chiffres;
    } else {
        // One digit before the point, and no point at all when there is only one digit: 1e+16, but
        // 1.5e+16. The exponent is `n` - 1 because `n` counts from in front of the first digit.
        s += chiffres[0];
        if (k > 1) {
            s += '.';
            s += chiffres.substr(1);
        }
        char ex[16];
        std::snprintf(ex, sizeof ex, "e%c%02d", n - 1 < 0 ? '-' : '+', std::abs(n - 1));
        s += ex;
    }
}

}  // namespace

void ecrire_reel_f64(std::string& s, double v) { ecrire_reel(s, v); }

void ecrire_reel_f32(std::string& s, float v) { ecrire_reel(s, v); }

ordered_json f32_en_json(const std::optional<float>& v) {
    // Null is decided here so that the caller holds a real JSON null, not a float that merely
    // prints as one.
    if (!v || !std::isfinite(*v)) return nullptr;
    // The double of the float's shortest digits: the JSON library writes it
    // with those digits.
    return reel_court(*v);
}

// Writes the member without a comma before it, unlike cle, so a caller that has already written a
// member adds the comma itself.
void serialiser_champ_position(const std::optional<std::array<double, 2>>& position, std::string& s) {
    s += "\"position\":";
    if (!position) {
        s += "null";
        return;
    }
    s += '[';
    ecrire_reel_f64(s, (*position)[0]);
    s += ',';
    ecrire_reel_f64(s, (*position)[1]);
    s += ']';
}

void serialiser_contact(const Contact& c, std::string& s) {
    s += '{';
    cle(s, "noeud", true);
    ecrire_entier(s, c.noeud);
    cle(s, "indicatif");
    ecrire_chaine(s, c.indicatif);
    cle(s, "vu_le_ms");
    ecrire_entier(s, c.vu_le_ms);
    // The position's key does not go through cle, so the separator is written by hand.
    s += ',';
    serialiser_champ_position(c.position, s);
    cle(s, "statut");
    ecrire_chaine_ou_nul(s, c.statut);
    cle(s, "pelmun");
    ecrire_booleen(s, c.pelmun);
    cle(s, "position_le_ms");
    ecrire_entier_ou_nul(s, c.position_le_ms);
    cle(s, "snr");
    ecrire_f32_ou_nul(s, c.snr);
    cle(s, "batterie");
    ecrire_entier_ou_nul(s, c.batterie);
    cle(s, "secteur");
    ecrire_booleen(s, c.secteur);
    cle(s, "batterie_le_ms");
    ecrire_entier_ou_nul(s, c.batterie_le_ms);
    s += '}';
}

// Must give the keys of message_radio_en_json in the same order, because a message may be read
// back from either form or by position.
void serialiser_message_radio(const MessageRadio& m, std::string& s) {
    s += '{';
    cle(s, "id", true);
    ecrire_entier(s, m.id);
    cle(s, "le_ms");
    ecrire_entier(s, m.le_ms);
    cle(s, "de");
    ecrire_entier(s, m.de);
    cle(s, "vers");
    ecrire_entier(s, m.vers);
    cle(s, "genre");
    ecrire_chaine(s, m.genre);
    cle(s, "texte");
    ecrire_chaine(s, m.texte);
    s += ',';
    serialiser_champ_position(m.position, s);
    cle(s, "etat");
    ecrire_chaine(s, m.etat);
    cle(s, "erreur");
    ecrire_chaine_ou_nul(s, m.erreur);
    cle(s, "question");
    ecrire_entier_ou_nul(s, m.question);
    cle(s, "reponse");
    if (m.reponse) {
        s += '{';
        // The nested object starts its own comma count, hence `premier` again.
        cle(s, "empreinte_index", true);
        ecrire_entier(s, m.reponse->empreinte_index);
        cle(s, "passages");
        ecrire_liste_u32(s, m.reponse->passages);
        cle(s, "refus");
        ecrire_booleen(s, m.reponse->refus);
        s += '}';
    } else {
        s += "null";
    }
    cle(s, "snr");
    ecrire_f32_ou_nul(s, m.snr);
    cle(s, "numero");
    ecrire_entier_ou_nul(s, m.numero);
    cle(s, "lu");
    ecrire_booleen(s, m.lu);
    cle(s, "recu_par");
    ecrire_liste_u32(s, m.recu_par);
    s += '}';
}

std::string ecrire_message_radio(const MessageRadio& m) {
    std::string s;
    s.reserve(128);
    serialiser_message_radio(m, s);
    return s;
}

// These two go through the ordered_json builders and the library's own writer; dump() without an
// argument gives a single line.
std::string ecrire_objet_enregistre(const ObjetEnregistre& o) { return objet_enregistre_en_json(o).dump(); }
std::string ecrire_groupe_appareils(const GroupeAppareils& g) { return groupe_appareils_en_json(g).dump(); }

std::string ecrire_contacts(const std::vector<Contact>& contacts) {
    std::string s = "[";
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (i) s += ',';
        serialiser_contact(contacts[i], s);
    }
    s += ']';
    return s;
}

std::string ecrire_transferts(const std::vector<Transfert>& transferts) {
    ordered_json j = ordered_json::array();
    for (const auto& t : transferts) j.push_back(transfert_en_json(t));
    return j.dump();
}

// The numbers passed to `c` are places in this key list. Inserting a key in the middle shifts
// every later number and changes the meaning of records kept as arrays, while a key added at the
// end and read as optional leaves older records readable.
MessageRadio message_radio_depuis_json(const json& v) {
    const Champs c(v, {"id", "le_ms", "de", "vers", "genre", "texte", "position", "etat", "erreur", "question",
                       "reponse", "snr", "numero", "lu", "recu_par"});
    MessageRadio m;
    m.id = entier<std::uint64_t>(c.exiger(0), c.cle(0));
    m.le_ms = entier<std::uint64_t>(c.exiger(1), c.cle(1));
    m.de = entier<std::uint32_t>(c.exiger(2), c.cle(2));
    m.vers = entier<std::uint32_t>(c.exiger(3), c.cle(3));
    m.genre = texte(c.exiger(4), c.cle(4));
    m.texte = texte(c.exiger(5), c.cle(5));
    m.position = position_ou_absent(c, 6);
    m.etat = etat_parmi(c.exiger(7), c.cle(7), etats_message);
    m.erreur = texte_ou_absent(c, 8);
    m.question = entier_ou_absent<std::uint16_t>(c, 9);
    m.reponse = ou_absent(c, 10, [](const json& r, const char*) { return reponse_depuis_json(r); });
    m.snr = f32_ou_absent(c, 11);
    m.numero = entier_ou_absent<std::uint16_t>(c, 12);
    // When the key is missing the member keeps the value MessageRadio gives it. An explicit null
    // is not taken as missing here: booleen refuses it.
    if (const json* lu = c.trouver(13)) m.lu = booleen(*lu, c.cle(13));
    if (const json* r = c.trouver(14)) m.recu_par = entiers<std::uint32_t>(*r, c.cle(14));
    return m;
}

// Only the first three keys are required. The flags `pelmun` and `secteur` keep the structure's
// own values when absent, and the other fields also accept null.
Contact contact_depuis_json(const json& v) {
    const Champs c(v, {"noeud", "indicatif", "vu_le_ms", "position", "statut", "pelmun", "position_le_ms", "snr",
                       "batterie", "secteur", "batterie_le_ms"});
    Contact k;
    k.noeud = entier<std::uint32_t>(c.exiger(0), c.cle(0));
    k.indicatif = texte(c.exiger(1), c.cle(1));
    k.vu_le_ms = entier<std::uint64_t>(c.exiger(2), c.cle(2));
    k.position = position_ou_absent(c, 3);
    k.statut = texte_ou_absent(c, 4);
    if (const json* p = c.trouver(5)) k.pelmun = booleen(*p, c.cle(5));
    k.position_le_ms = entier_ou_absent<std::uint64_t>(c, 6);
    k.snr = f32_ou_absent(c, 7);
    k.batterie = entier_ou_absent<std::uint8_t>(c, 8);
    if (const json* s = c.trouver(9)) k.secteur = booleen(*s, c.cle(9));
    k.batterie_le_ms = entier_ou_absent<std::uint64_t>(c, 10);
    return k;
}

ObjetEnregistre objet_enregistre_depuis_json(const json& v) {
    // The last argument refuses the array form, so this record is read from an object only.
    const Champs c(v, {"objet", "de", "le_ms", "a_diffuser"}, false);
    return {texte(c.exiger(0), c.cle(0)), entier<std::uint32_t>(c.exiger(1), c.cle(1)),
            entier<std::uint64_t>(c.exiger(2), c.cle(2)), booleen(c.exiger(3), c.cle(3))};
}

// Required and optional keys are mixed, so an array must reach at least place 14, `le_ms`, to be
// accepted; only `chemin` and `masque` may be left off its end.
Transfert transfert_depuis_json(const json& v) {
    const Champs c(v, {"id", "source", "indicatif", "genre", "offre", "nom", "version", "octets", "sha256", "pour",
                       "fait", "debit", "etat", "erreur", "le_ms", "chemin", "masque"});
    Transfert t;
    t.id = texte(c.exiger(0), c.cle(0));
    t.source = entier<std::uint32_t>(c.exiger(1), c.cle(1));
    t.indicatif = texte(c.exiger(2), c.cle(2));
    t.genre = texte(c.exiger(3), c.cle(3));
    t.offre = texte(c.exiger(4), c.cle(4));
    t.nom = texte(c.exiger(5), c.cle(5));
    t.version = texte(c.exiger(6), c.cle(6));
    t.octets = entier<std::uint64_t>(c.exiger(7), c.cle(7));
    if (const json* s = c.trouver(8)) t.sha256 = texte(*s, c.cle(8));
    t.pour = entier<std::uint32_t>(c.exiger(9), c.cle(9));
    t.fait = entier<std::uint64_t>(c.exiger(10), c.cle(10));
    if (const json* d = c.trouver(11)) t.debit = nombre(*d, c.cle(11));
    t.etat = etat_parmi(c.exiger(12), c.cle(12), etats_transfert);
    t.erreur = texte_ou_absent(c, 13);
    t.le_ms = entier<std::uint64_t>(c.exiger(14), c.cle(14));
    t.chemin = texte_ou_absent(c, 15);
    if (const json* m = c.trouver(16)) t.masque = booleen(*m, c.cle(16));
    return t;
}

GroupeAppareils groupe_appareils_depuis_json(const json& v) {
    const Champs c(v, {"cle", "actif", "nom", "appareils"});
    GroupeAppareils g;
    g.cle = texte(c.exiger(0), c.cle(0));
    g.actif = booleen(c.exiger(1), c.cle(1));
    if (const json* n = c.trouver(2)) g.nom = texte(*n, c.cle(2));
    if (const json* a = c.trouver(3)) {
        if (!a->is_array()) throw mauvais_type(c.cle(3), "tableau");
        // One invalid device makes the whole group fail, unlike lire_liste, which would leave it
        // out and count it.
        for (const auto& e : *a) g.appareils.push_back(appareil_depuis_json(e));
    }
    return g;
}

MessageRadio lire_message_radio(std::string_view t) { return message_radio_depuis_json(lire_json_strict(t)); }
Contact lire_contact(std::string_view t) { return contact_depuis_json(lire_json_strict(t)); }
ObjetEnregistre lire_objet_enregistre(std::string_view t) { return objet_enregistre_depuis_json(lire_json_strict(t)); }
Transfert lire_transfert(std::string_view t) { return transfert_depuis_json(lire_json_strict(t)); }
GroupeAppareils lire_groupe_appareils_texte(std::string_view t) {
    return groupe_appareils_depuis_json(lire_json_strict(t));
}

std::string lire_lien_groupe(std::string_view t) {
    const json v = lire_json_strict(t);
    const Champs c(v, {"lien"});
    return texte(c.exiger(0), c.cle(0));
}

std::uint32_t lire_identite(std::string_view t) {
    const json v = lire_json_strict(t);
    const Champs c(v, {"noeud"});
    const auto noeud = entier<std::uint32_t>(c.exiger(0), c.cle(0));
    // Zero passes the range check of `entier`, so it needs this test of its own.
    if (noeud == 0) throw Erreur("clé « noeud » : 0 n'est pas une identité");
    return noeud;
}

// The lists reuse the readers of single records, so an element follows the same rules as a record
// read alone.
ListeLue<Contact> lire_contacts(std::string_view t) { return lire_liste<Contact>(t, contact_depuis_json); }
ListeLue<Transfert> lire_transferts(std::string_view t) { return lire_liste<Transfert>(t, transfert_depuis_json); }

// An empty text has an even length and gives an empty list, which is not the same as the missing
// result for invalid text.
std::optional<std::vector<std::uint8_t>> octets_hexadecimaux(std::string_view t) {
    if (t.size() % 2 != 0) return std::nullopt;
    auto chiffre = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> octets(t.size() / 2);
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const int haut = chiffre(t[2 * i]), bas = chiffre(t[2 * i + 1]);
        if (haut < 0 || bas < 0) return std::nullopt;
        // The first digit of each pair is the high half: "1F" gives 1 * 16 + 15 = 31. Both digits
        // were checked just above, so the sum stays within 0 to 255.
        octets[i] = static_cast<std::uint8_t>(haut * 16 + bas);
    }
    return octets;
}

// Always lower case with two digits for each byte, so 10 gives 0a; octets_hexadecimaux reads the
// result back to the same bytes.
std::string en_hexadecimal(const std::vector<std::uint8_t>& octets) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string t(octets.size() * 2, '0');
    for (std::size_t i = 0; i < octets.size(); ++i) {
        t[2 * i] = chiffres[octets[i] >> 4];
        t[2 * i + 1] = chiffres[octets[i] & 15];
    }
    return t;
}

}  // namespace tarvik::radio
