// The GPX reader: decoding, then one pass of the pull reader with the
// working state of the file (open names, current object, counters).
#include "moteur/carte/gpx_lecture.h"

#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "moteur/carte/lecteur_xml.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/ressources.h"
#include "moteur/commun/texte.h"

namespace tarvik::ressources {
// Declared here by hand; table_etiquettes looks its JSON up in the span this returns.
std::span<const Ressource> etiquettes_encodages();
}

namespace tarvik::carte {

namespace {

constexpr std::string_view couleur_point = "#868e96";
constexpr std::string_view couleur_trace = "#7048e8";

// A point of a route or track, with the elevation and the time it carries.
struct PointGpx {
    double lon = 0, lat = 0;
    // Empty when the file gives no usable elevation, which keeps a missing value apart from a real
    // 0.
    std::optional<double> altitude;
    // Kept as written in the file, or empty when there was none or heure_gpx refused it.
    std::string heure;
};

}  // namespace

// Checks the layout of digits and separators at fixed positions: 19 characters for date and time,
// then an optional fraction, then nothing, "Z" or an offset such as "+02:00".
bool heure_gpx(std::string_view t) {
    // True when n digits stand at `debut`. The length test comes first, so a position past the end
    // answers false instead of being read.
    const auto chiffres = [&](std::size_t debut, std::size_t n) {
        if (t.size() < debut + n) return false;
        for (std::size_t i = debut; i < debut + n; ++i)
            if (t[i] < '0' || t[i] > '9') return false;
        return true;
    };
    // The test for 19 characters must stay ahead of t[4] and the later indexes, which are read
    // without a check of their own. The ceiling of 40 bounds the fraction, whose loop has no
    // limit: with an offset, 19 + 1 + 14 + 6 leaves room for 14 digits.
    if (t.size() > 40 || !chiffres(0, 4) || t.size() < 19 || t[4] != '-' || !chiffres(5, 2) || t[7] != '-' ||
        !chiffres(8, 2) || t[10] != 'T' || !chiffres(11, 2) || t[13] != ':' || !chiffres(14, 2) || t[16] != ':' ||
        !chiffres(17, 2))
        return false;
    std::size_t i = 19;
    if (i < t.size() && t[i] == '.') {
        // Remembers where the digits begin, so that a point with none after it ("10:00:00.Z") is
        // refused.
        const std::size_t debut = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == debut) return false;
    }
    // What is left must be the whole zone. In "+02:00" the sign is zone[0] and the colon zone[3],
    // while `chiffres` counts in t, hence the i + 1 and i + 4.
    const std::string_view zone = t.substr(i);
    return zone.empty() || zone == "Z" ||
           (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && chiffres(i + 1, 2) && zone[3] == ':' &&
            chiffres(i + 4, 2));
}

namespace {

// label → name, read once from the embedded table.
const std::map<std::string, std::string, std::less<>>& table_etiquettes() {
    // A function-local static: built on the first call, by one thread, and kept until the program
    // ends, so views into its strings stay valid. If the building throws, the next call tries
    // again.
    static const auto table = [] {
        std::map<std::string, std::string, std::less<>> t;
        const Ressource* r = trouver_ressource(ressources::etiquettes_encodages(), "etiquettes-encodages.json");
        if (!r) throw Erreur("table des encodages absente du programme");
        const auto j = nlohmann::json::parse(r->texte());
        // A missing "etiquettes" key or a name that is not a string throws here, as a JSON
        // exception and not an Erreur.
        for (const auto& [etiquette, nom] : j.at("etiquettes").items()) t.emplace(etiquette, nom.get<std::string>());
        return t;
    }();
    return table;
}

bool blanc_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Leading and trailing Unicode white space (UTF-8) removed.
std::string_view rogner(std::string_view t) {
    // Gives the length in bytes of the one white space character that opens s, or 0 when there is
    // none; that length is what the loops below remove.
    auto blanc_au_debut = [](std::string_view s) -> std::size_t {
        if (s.empty()) return 0;
        const auto c = static_cast<unsigned char>(s[0]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
        if (s.starts_with("\xC2\x85") || s.starts_with("\xC2\xA0")) return 2;
        // The last case covers U+2000 to U+200A, whose third byte runs from 0x80 to 0x8A. The cast
        // matters because char may be signed, and such bytes would then compare as negative.
        if (s.size() >= 3 && (s.starts_with("\xE1\x9A\x80") || s.starts_with("\xE2\x80\xA8") ||
                              s.starts_with("\xE2\x80\xA9") || s.starts_with("\xE2\x80\xAF") ||
                              s.starts_with("\xE2\x81\x9F") || s.starts_with("\xE3\x80\x80") ||
                              (s.starts_with("\xE2\x80") && static_cast<unsigned char>(s[2]) >= 0x80 &&
                               static_cast<unsigned char>(s[2]) <= 0x8A)))
            return 3;
        return 0;
    };
    while (auto n = blanc_au_debut(t)) t.remove_prefix(n);
    for (;;) {
        std::size_t n = 0;
        // UTF-8 is read forwards, so the end is tried as a tail of 1, 2 and 3 bytes, and a tail
        // counts when one white space character fills it exactly. For a final U+00A0 (C2 A0), A0
        // alone gives 0 and the two bytes give 2.
        for (std::size_t k : {1u, 2u, 3u})
            if (t.size() >= k && blanc_au_debut(t.substr(t.size() - k)) == k) {
                n = k;
                break;
            }
        if (n == 0) break;
        t.remove_suffix(n);
    }
    return t;
}

void ajouter_remplacement(std::string& s) { s += "\xEF\xBF\xBD"; }

// Copies well-formed sequences byte for byte and puts U+FFFD for the others: E2 82 41 gives one
// U+FFFD, for the cut sequence, then "A".
std::string decoder_utf8(std::span<const std::uint8_t> o) {
    std::string s;
    s.reserve(o.size());
    const auto* d = o.data();
    const auto n = static_cast<std::int64_t>(o.size());
    std::int64_t i = 0;
    while (i < n) {
        // Runs of ASCII copied at once: most of a GPX file.
        std::int64_t j = i;
        while (j < n && d[j] < 0x80) ++j;
        s.append(reinterpret_cast<const char*>(d + i), static_cast<std::size_t>(j - i));
        i = j;
        if (i >= n) break;
        const std::int64_t debut = i;
        UChar32 c = 0;
        // U8_NEXT skips the longest ill-formed prefix, as the Encoding Standard asks.
        std::int32_t k = 0;
        // Four bytes hold the longest UTF-8 sequence; the cap also keeps the value within the 32
        // bits the macro works with, however long the input is.
        const auto reste = static_cast<std::int32_t>(std::min<std::int64_t>(n - i, 4));
        U8_NEXT(d + i, k, reste, c);
        i += k;
        // U8_NEXT reports an ill-formed sequence as a negative code point, with k already past the
        // bytes it rejects, so the loop goes forward in both cases.
        if (c < 0) ajouter_remplacement(s);
        else s.append(reinterpret_cast<const char*>(d + debut), static_cast<std::size_t>(i - debut));
    }
    return s;
}

// The macro checks nothing: c must be a code point up to U+10FFFF and no surrogate. decoder_utf16
// sorts the surrogates out before calling, and decoder_x_user_defined stays within U+F780 to
// U+F7FF.
void ajouter_point_code(std::uint32_t c, std::string& s) {
    char t[4];
    std::int32_t k = 0;
    U8_APPEND_UNSAFE(t, k, c);
    s.append(t, static_cast<std::size_t>(k));
}

std::string decoder_utf16(std::span<const std::uint8_t> o, bool gros_boutien) {
    std::string s;
    s.reserve(o.size());
    // Reads bytes i and i + 1, so callers first make sure that i + 1 is inside the input.
    auto unite = [&](std::size_t i) -> std::uint32_t {
        return gros_boutien ? (std::uint32_t{o[i]} << 8 | o[i + 1]) : (std::uint32_t{o[i + 1]} << 8 | o[i]);
    };
    std::size_t i = 0;
    while (i + 1 < o.size()) {
        const std::uint32_t u = unite(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < o.size()) {
                // Looked at without moving i. If it is no low surrogate, the high one alone gives
                // U+FFFD and this unit is read again in its own right, so a good character after a
                // stray half is not lost.
                const std::uint32_t v = unite(i);
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    i += 2;
                    // D83D DE00, for example, gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
                    // largest pair gives 0x10FFFF, still within what UTF-8 can carry.
                    ajouter_point_code(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00), s);
                    continue;
                }
            }
            ajouter_remplacement(s);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            ajouter_remplacement(s);
        } else {
            ajouter_point_code(u, s);
        }
    }
    if (i < o.size()) ajouter_remplacement(s);  // an odd last byte
    return s;
}

// ASCII as it is, the high half in the private-use block U+F780.
std::string decoder_x_user_defined(std::span<const std::uint8_t> o) {
    std::string s;
    s.reserve(o.size());
    // 0x80 becomes U+F780 and 0xFF becomes U+F7FF.
    for (const auto b : o) ajouter_point_code(b < 0x80 ? b : 0xF780u + b - 0x80u, s);
    return s;
}

// Every byte the converter cannot map, malformed or unassigned, gives
// U+FFFD; but the Windows code pages' own gaps among 0x80-0x9F are the C1
// controls of the same value, as the encoding standard's tables give them
// (`contexte` set).
void rappel_remplacement(const void* contexte, UConverterToUnicodeArgs* args, const char* octets, int32_t longueur,
                         UConverterCallbackReason raison, UErrorCode* code) {
    if (raison > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
    UChar remplacement = 0xFFFD;
    // `contexte` is a flag and is never read through: any non-null pointer turns the C1 rule on.
    // An unassigned 0x81 in a Windows page then gives U+0081, while a malformed sequence still
    // gives U+FFFD.
    if (contexte && raison == UCNV_UNASSIGNED && longueur == 1) {
        const auto octet = static_cast<unsigned char>(octets[0]);
        if (octet >= 0x80 && octet <= 0x9F) remplacement = octet;
    }
    *code = U_ZERO_ERROR;
    // The error was cleared just above, which tells ICU to go on with the next byte; left set, it
    // would end the whole conversion at this one.
    ucnv_cbToUWriteUChars(args, &remplacement, 1, 0, code);
}

// Lets a unique_ptr close the descriptor on each way out of decoder_iconv, an exception from a
// string append included.
struct FermerIconv {
    void operator()(iconv_t c) const { ::iconv_close(c); }
};

// Through the C library's iconv, for the names ICU has no converter of
// (ISO-8859-16); none when iconv has none either. A byte it cannot convert
// gives U+FFFD and the conversion goes on after it.
std::optional<std::string> decoder_iconv(std::span<const std::uint8_t> o, std::string_view encodage) {
    const iconv_t c = ::iconv_open("UTF-8", std::string(encodage).c_str());
    // iconv_open reports failure with -1 and not with null, so this has to be settled before the
    // unique_ptr takes the handle, or it would close an invalid one.
    if (c == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, FermerIconv> garde(c);
    std::string s;
    std::array<char, 4096> tampon{};
    char* entree = const_cast<char*>(reinterpret_cast<const char*>(o.data()));
    std::size_t reste = o.size();
    while (reste > 0) {
        char* sortie = tampon.data();
        std::size_t place = tampon.size();
        // Moves `entree` and `reste` past what it converted, even when it stops on an error, so
        // each turn resumes where the last one ended.
        const std::size_t r = ::iconv(c, &entree, &reste, &sortie, &place);
        // Done before the result is examined: on an error too, the buffer holds the characters
        // converted up to that point.
        s.append(tampon.data(), static_cast<std::size_t>(sortie - tampon.data()));
        if (r != static_cast<std::size_t>(-1)) break;
        // The output buffer was full; it has just been emptied into s, and the next turn starts
        // with all of it free.
        if (errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a sequence cut by the end of the file.
        s += "\xEF\xBF\xBD";
        // Steps over the one byte at fault. Without this, the next call would stop on the same
        // byte and the loop would not end.
        ++entree;
        --reste;
    }
    return s;
}

struct FermerConvertisseur {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Convertisseur = std::unique_ptr<UConverter, FermerConvertisseur>;

// Through ICU; none when ICU has no converter of that name.
std::optional<std::string> decoder_icu(std::span<const std::uint8_t> o, std::string_view encodage) {
    UErrorCode code = U_ZERO_ERROR;
    Convertisseur source(ucnv_open(std::string(encodage).c_str(), &code));
    // An unknown name is an ordinary outcome here: decoder_texte_gpx goes on to the next means of
    // decoding.
    if (U_FAILURE(code) || !source) return std::nullopt;
    code = U_ZERO_ERROR;
    Convertisseur cible(ucnv_open("UTF-8", &code));
    if (U_FAILURE(code) || !cible) return std::nullopt;
    // Its address serves as the non-null context of rappel_remplacement; being static, it outlives
    // the converter that holds the pointer.
    static const bool page_windows = true;
    ucnv_setToUCallBack(source.get(), rappel_remplacement, encodage.starts_with("windows-") ? &page_windows : nullptr,
                        nullptr, nullptr, &code);
    std::string s;
    // A first estimate, three UTF-8 bytes for each input byte plus a margin; the loop enlarges it
    // if it falls short.
    s.resize(o.size() * 3 + 16);
    std::array<UChar, 4096> pivot{};
    // ICU goes through UTF-16 in `pivot`. These two pointers keep their place between calls, so
    // characters already decoded but not yet written when the output fills up are taken up again.
    UChar* pivot_source = pivot.data();
    UChar* pivot_cible = pivot.data();
    const char* entree = reinterpret_cast<const char*>(o.data());
    const char* fin_entree = entree + o.size();
    char* sortie = s.data();
    for (;;) {
        // ICU functions return at once when handed a failure code, so the overflow of the previous
        // turn must be cleared before the retry.
        code = U_ZERO_ERROR;
        // The two flags are reset and flush. Reset stays false because a retry must keep the
        // converters' state; flush is true because the whole input is given at once, so a sequence
        // cut at its end is dealt with and not left pending.
        ucnv_convertEx(cible.get(), source.get(), &sortie, s.data() + s.size(), &entree, fin_entree, pivot.data(),
                       &pivot_source, &pivot_cible, pivot.data() + pivot.size(), false, true, &code);
        if (code != U_BUFFER_OVERFLOW_ERROR) break;
        // Taken before the resize, which may move the string's storage and leave `sortie` pointing
        // into the old one.
        const auto ecrit = static_cast<std::size_t>(sortie - s.data());
        s.resize(s.size() * 2);
        sortie = s.data() + ecrit;
    }
    if (U_FAILURE(code)) return std::nullopt;
    // Cuts the string from its working size down to the bytes really written.
    s.resize(static_cast<std::size_t>(sortie - s.data()));
    return s;
}

// Where ICU's table of a single-byte encoding differs from the encoding
// standard's index: the standard's code point (U+FFFD for a byte it leaves
// unmapped), checked against a browser's decoder.
struct Correction {
    std::uint8_t octet;
    char32_t point;
};
// The keys are compared as they stand with the names from the label table, so they must be spelled
// exactly as there.
const std::map<std::string_view, std::vector<Correction>>& corrections_tables() {
    static const std::map<std::string_view, std::vector<Correction>> t = {
        {"KOI8-U", {{0xAE, 0x045E}, {0xBE, 0x040E}}},
        {"windows-874",
         {{0xDB, 0xFFFD}, {0xDC, 0xFFFD}, {0xDD, 0xFFFD}, {0xDE, 0xFFFD},
          {0xFC, 0xFFFD}, {0xFD, 0xFFFD}, {0xFE, 0xFFFD}, {0xFF, 0xFFFD}}},
        {"windows-1253", {{0xAA, 0xFFFD}}},
        {"windows-1255", {{0xCA, 0x05BA}}},
    };
    return t;
}

void ajouter_utf8(std::string& s, char32_t c) {
    char tampon[4];
    std::int32_t n = 0;
    UBool erreur = false;
    // The checked form of the macro: a value that UTF-8 cannot carry sets `erreur` instead of
    // being written.
    U8_APPEND(tampon, n, 4, static_cast<UChar32>(c), erreur);
    if (erreur)
        s += "\xEF\xBF\xBD";
    else
        s.append(tampon, static_cast<std::size_t>(n));
}

// A corrected single-byte encoding: ICU's byte by byte, then the corrections.
std::optional<std::string> decoder_corrige(std::span<const std::uint8_t> o, std::string_view encodage,
                                           const std::vector<Correction>& corrections) {
    // One UTF-8 string for each byte value. This suits single-byte encodings, where a byte means
    // the same wherever it stands; a multi-byte encoding could not be listed in
    // corrections_tables.
    std::array<std::string, 256> table;
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t octet = static_cast<std::uint8_t>(b);
        auto texte = decoder_icu(std::span(&octet, 1), encodage);
        // If ICU lacks the encoding, the first turn already gives up, and the caller tries the
        // other means.
        if (!texte) return std::nullopt;
        table[octet] = std::move(*texte);
    }
    for (const Correction& c : corrections) {
        // Emptied first because ajouter_utf8 appends: otherwise 0xAE in KOI8-U would give ICU's
        // character followed by U+045E.
        table[c.octet].clear();
        ajouter_utf8(table[c.octet], c.point);
    }
    std::string s;
    s.reserve(o.size());
    for (const std::uint8_t b : o) s += table[b];
    return s;
}

// Finds the value by plain search, before any XML is parsed, since the parser needs decoded text.
// The result is raw: encodage_etiquette decides whether it is a known label, and an empty string
// means nothing was declared.
std::string declaration_encodage(std::span<const std::uint8_t> octets) {
    const auto tete = utf8_avec_remplacement(
        std::string_view(reinterpret_cast<const char*>(octets.data()), std::min<std::size_t>(octets.size(), 256)));
    const auto cle = tete.find("encoding=");
    if (cle == std::string::npos) return {};
    // The length of "encoding=", which leaves i on the opening quote.
    std::size_t i = cle + 9;
    if (i >= tete.size()) return {};
    // The quote is one character, which may take several bytes.
    std::int32_t k = 0;
    UChar32 c = 0;
    const auto reste = static_cast<std::int32_t>(std::min<std::size_t>(tete.size() - i, 4));
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(tete.data() + i), k, reste, c);
    const std::string guillemet = tete.substr(i, static_cast<std::size_t>(k));
    i += static_cast<std::size_t>(k);
    // The value ends at the next occurrence of the very character that opened it, so single and
    // double quotes both work. With no closing one, all the rest of the head is returned.
    const auto fin = tete.find(guillemet, i);
    return tete.substr(i, fin == std::string::npos ? std::string::npos : fin - i);
}

// Shortest digits that read back as the same double. A whole number gets ".0", so that JSON
// readers see a real: 35 gives "35.0", 2.35 stays as it is. The "n" in the search covers "nan" and
// "inf"; the values passed in here have been tested as finite beforehand.
std::string nombre_json(double v) {
    char t[64];
    const auto [fin, ec] = std::to_chars(t, t + sizeof t, v);
    std::string s(t, fin);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string altitude_arrondie(double e) {
    // The default rounding mode sends an exact half to the even neighbour.
    double r = std::nearbyint(e);
    // -0.3 rounds to -0, which compares equal to 0; the assignment replaces it with the positive
    // zero.
    if (r == 0) r = 0;  // no "-0"
    // In fixed notation the largest double takes 309 digits and a sign, so any finite value fits.
    char t[400];
    const auto [fin, ec] = std::to_chars(t, t + sizeof t, r, std::chars_format::fixed);
    return std::string(t, fin);
}

// from_chars takes no leading "+", so it is removed by hand; "+-5" would otherwise pass as -5. The
// whole text must be consumed: "12 m", an empty text and an out-of-range "1e999" give none. "inf"
// and "nan" do parse, which is why callers test isfinite.
std::optional<double> lire_decimal(std::string_view t) {
    // One "+" is allowed, not "+-".
    if (t.starts_with('+')) {
        t.remove_prefix(1);
        if (t.starts_with('-')) return std::nullopt;
    }
    double v = 0;
    const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
    return v;
}

// Returns the error for the caller to throw, which keeps the `throw` visible where it happens.
Erreur mal_forme(std::string detail) { return Erreur("Fichier GPX mal formé : " + std::move(detail)); }

// Tells which kind of object the working fields describe. It stays set after the object closes, so
// the depth is compared as well before a child is taken.
enum class Objet { aucun, waypoint, parcours };

// Reads one file: `debut` opens objects and collects points, `fin` fills in their fields from the
// text between the tags and turns a finished object into elements. An instance serves once, since
// `terminer` moves the elements out. `limites_` is a reference, so the caller's limits must
// outlive it.
class LectureGpx {
public:
    LectureGpx(std::string_view fichier, const LimitesGpx& limites)
        : fichier_(tronquer_avec_points(fichier, caracteres_max_fichier_gpx)),
          fichier_coupe_(fichier_ != fichier),
          limites_(limites) {}

    // `texte` must stay alive and unchanged during the call, because the names on `pile_` point
    // into it.
    ImportGpx lire(std::string_view texte) {
        LecteurXml xml(texte);
        try {
            for (;;) {
                switch (xml.suivant()) {
                case EvenementXml::debut:
                    debut(xml);
                    break;
                case EvenementXml::fin:
                    fin();
                    break;
                case EvenementXml::texte:
                    // Appended, so that a value delivered as several text events is put together
                    // again.
                    texte_ += xml.texte();
                    break;
                case EvenementXml::fin_document:
                    return terminer();
                }
            }
        } catch (const ErreurXml& e) {
            // Parser errors leave as an Erreur like the other refusals, so callers have one type
            // to catch for them.
            throw Erreur("Fichier GPX mal formé (vers l'octet " + std::to_string(e.position()) + ") : " +
                         extrait_pour_message(e.description(), 120));
        }
    }

private:
    // Called by `debut` before its push and by `fin` after its pop, so in both it names the
    // element around the current one; empty at the root.
    std::string_view parent() const { return pile_.empty() ? std::string_view{} : pile_.back(); }

    double coordonnee(const LecteurXml& xml, const char* genre, std::string_view attribut, double limite) {
        for (const auto& a : xml.attributs()) {
            if (a.nom != attribut) continue;
            std::string valeur;
            // References such as "&#45;" are resolved before the number is read, since the
            // attribute comes in raw.
            resoudre_references(a.brut, xml.position(), valeur);
            const auto v = lire_decimal(rogner(valeur));
            // The limit itself is allowed: a longitude of 180 passes and 180.5 does not. NaN has
            // to be caught by isfinite, as it is not greater than any limit. A bad coordinate
            // refuses the whole file, whereas a bad elevation is merely dropped.
            if (!v || !std::isfinite(*v) || std::abs(*v) > limite)
                throw mal_forme(std::string(genre) + " avec « " + std::string(attribut) + " » invalide (" +
                                extrait_pour_message(valeur) + ").");
            return *v;
        }
        throw mal_forme(std::string(genre) + " sans attribut « " + std::string(attribut) + " ».");
    }

    void nouvel_objet(Objet objet) {
        objet_ = objet;
        // The element is not pushed yet, hence the + 1: with <gpx> alone open, a waypoint gets
        // depth 2.
        profondeur_objet_ = pile_.size() + 1;
        // Without this clearing, an object that has no name or notes would take those of the one
        // before it.
        nom_.clear();
        desc_.clear();
        cmt_.clear();
        segments_.clear();
        altitude_.reset();
        heure_.clear();
        point_ouvert_ = false;
    }

    void debut(const LecteurXml& xml) {
        // What `fin` will read is therefore the text since the latest tag, free of any indentation
        // before it.
        texte_.clear();
        const std::string_view nom = nom_local(xml.nom());
        if (pile_.empty()) {
            // An empty stack means a root element; `racine_vue_` refuses a second one after the
            // first has closed.
            if (racine_vue_ || nom != "gpx")
                throw Erreur("Ce fichier n'est pas un GPX (élément racine « " + extrait_pour_message(nom) + " »).");
            racine_vue_ = true;
        } else if (nom == "wpt" && parent() == "gpx") {
            const double lon = coordonnee(xml, "waypoint", "lon", 180);
            const double lat = coordonnee(xml, "waypoint", "lat", 90);
            nouvel_objet(Objet::waypoint);
            position_ = {lon, lat};
            ++points_;
        } else if ((nom == "rte" || nom == "trk") && parent() == "gpx") {
            nouvel_objet(Objet::parcours);
            // A route has no segment element, so its one segment is opened here; a track gets its
            // segments from its <trkseg> tags.
            if (nom == "rte") segments_.emplace_back();
        } else if (nom == "trkseg" && parent() == "trk" && objet_ == Objet::parcours) {
            segments_.emplace_back();
        } else if ((nom == "trkpt" && parent() == "trkseg") || (nom == "rtept" && parent() == "rte")) {
            const char* genre = nom == "trkpt" ? "point de trace" : "point de route";
            const double lon = coordonnee(xml, genre, "lon", 180);
            const double lat = coordonnee(xml, genre, "lat", 90);
            // Counted even when no route or track is being read, so the limit covers points that
            // will produce nothing.
            ++points_;
            if (objet_ == Objet::parcours) {
                // A <trkseg> that is not a direct child of <trk> opens no segment, and back() on
                // an empty vector is undefined.
                if (segments_.empty()) segments_.emplace_back();
                segments_.back().push_back({lon, lat, std::nullopt, {}});
                point_ouvert_ = true;
            }
        }
        // Pushed last, because the branches above need parent() to be the enclosing element.
        pile_.push_back(nom);
        // Exactly `points_max` points are accepted; the next one stops the reading at its start
        // tag, before the rest of the file is gone through.
        if (points_ > limites_.points_max)
            throw Erreur("Fichier GPX trop volumineux : plus de " + std::to_string(limites_.points_max) + " points.");
    }

    // A child of the current object's own element, not of a namesake nested deeper.
    bool enfant_de_l_objet() const { return objet_ != Objet::aucun && pile_.size() == profondeur_objet_; }

    void fin() {
        // Relies on the pull reader to report an end only for an element that is open. The view
        // stays good after the pop because it points into the decoded text, not into the stack.
        const std::string_view nom = pile_.back();
        pile_.pop_back();
        // A view into `texte_`, so that string must not change before the end of the function; the
        // branches copy what they keep.
        const std::string_view texte = rogner(texte_);
        const std::string_view p = parent();
        if ((nom == "name" || nom == "desc" || nom == "cmt") && (p == "wpt" || p == "trk" || p == "rte") &&
            enfant_de_l_objet()) {
            (nom == "name" ? nom_ : nom == "desc" ? desc_ : cmt_) = std::string(texte);
        } else if (nom == "ele" && p == "wpt" && objet_ == Objet::waypoint && enfant_de_l_objet()) {
            const auto v = lire_decimal(texte);
            // An unreadable or infinite elevation leaves the waypoint without one and the import
            // goes on.
            altitude_ = v && std::isfinite(*v) ? v : std::nullopt;
        } else if (nom == "time" && p == "wpt" && objet_ == Objet::waypoint && enfant_de_l_objet()) {
            heure_ = heure_gpx(texte) ? std::string(texte) : std::string();
        } else if ((nom == "ele" || nom == "time") && (p == "trkpt" || p == "rtept") && point_ouvert_) {
            PointGpx& point = segments_.back().back();
            if (nom == "ele") {
                const auto v = lire_decimal(texte);
                point.altitude = v && std::isfinite(*v) ? v : std::nullopt;
            } else {
                point.heure = heure_gpx(texte) ? std::string(texte) : std::string();
            }
        } else if ((nom == "trkpt" || nom == "rtept") && point_ouvert_) {
            point_ouvert_ = false;
        } else if (nom == "wpt" && p == "gpx" && objet_ == Objet::waypoint && pile_.size() + 1 == profondeur_objet_) {
            // Reached when the waypoint's own element closes: <gpx> alone remains, and 1 + 1 is
            // the depth recorded at its start. By now its name, notes, elevation and time have
            // been read.
            produire_point();
        } else if ((nom == "trk" || nom == "rte") && p == "gpx" && objet_ == Objet::parcours &&
                   pile_.size() + 1 == profondeur_objet_) {
            produire_lignes();
        }
        texte_.clear();
        // Tested once the object is complete. A track adds all its segments at one end tag, so the
        // list may pass the limit by several before this stops the import.
        if (elements_.size() > limites_.elements_max)
            throw Erreur("Fichier GPX trop volumineux : plus de " + std::to_string(limites_.elements_max) +
                         " points et tracés.");
    }

    // `texte` within `n` characters; `coupe` tells when it was not.
    static std::string borne(const std::string& texte, std::size_t n, bool& coupe) {
        std::string t = tronquer_avec_points(texte, n);
        // Only ever turns the flag on, so one flag can follow the name and both notes of an
        // element.
        coupe = coupe || t != texte;
        return t;
    }

    std::string notes(bool& coupe) const {
        std::string n;
        if (!desc_.empty()) n += borne(desc_, caracteres_max_note_gpx, coupe) + "\n";
        // Some files repeat the description as the comment; the same text is then kept once. The
        // two are compared whole, before any cut.
        if (!cmt_.empty() && cmt_ != desc_) n += borne(cmt_, caracteres_max_note_gpx, coupe) + "\n";
        return n + "Importé de " + fichier_;
    }

    void produire_point() {
        ++waypoints_;
        // The file's name goes into the notes of each element, so when that name was cut, each
        // element counts as cut.
        bool coupe = fichier_coupe_;
        foyer::ElementCarte e;
        e.genre = "point";
        // `waypoints_` also counts the named ones: an unnamed waypoint that comes third is "Point
        // 3", whatever the first two are called.
        e.nom = !nom_.empty() ? borne(nom_, caracteres_max_nom_gpx, coupe)
                              : "Point " + std::to_string(waypoints_) + " (" + fichier_ + ")";
        e.notes = notes(coupe);
        // The notes get the rounded figure and the geometry the full one: 1234.5 is written as
        // 1234 here and as 1234.5 below.
        if (altitude_) e.notes += "\n" + ligne_altitude_gpx(altitude_arrondie(*altitude_));
        e.couleur = couleur_point;
        // The elevation as the position's third number, the time beside the
        // type, so that an export writes both back.
        e.geometrie = "{\"coordinates\":[" + nombre_json(position_[0]) + "," + nombre_json(position_[1]) +
                      (altitude_ ? "," + nombre_json(*altitude_) : "") + "],\"type\":\"Point\"" +
                      (heure_.empty() ? "" : ",\"temps\":" + nlohmann::json(heure_).dump()) + "}";
        e.categorie = "autre";
        elements_.push_back(std::move(e));
        // Counts elements, not cuts: a name and a note both shortened add one.
        if (coupe) ++coupes_;
    }

    void produire_lignes() {
        ++parcours_;
        // Done before k is taken, so the "(1/2)" numbering covers the lines really produced. A
        // track left with no segment produces nothing but has still used up its number.
        std::erase_if(segments_, [](const auto& s) { return s.size() < 2; });
        bool coupe = fichier_coupe_;
        // Routes and tracks share `parcours_`, and so one sequence of default names.
        const std::string base = !nom_.empty() ? borne(nom_, caracteres_max_nom_gpx, coupe)
                                               : "Tracé " + std::to_string(parcours_) + " (" + fichier_ + ")";
        const std::string texte_notes = notes(coupe);
        const std::size_t k = segments_.size();
        for (std::size_t i = 0; i < k; ++i) {
            foyer::ElementCarte e;
            e.genre = "trace";
            e.nom = k == 1 ? base : base + " (" + std::to_string(i + 1) + "/" + std::to_string(k) + ")";
            e.notes = texte_notes;
            e.couleur = couleur_trace;
            std::string g = "{\"coordinates\":[", heures;
            bool une_heure = false;
            for (std::size_t j = 0; j < segments_[i].size(); ++j) {
                const PointGpx& point = segments_[i][j];
                // The comma operator does both appends under the one `if`, which keeps the two
                // lists at the same number of entries.
                if (j) g += ',', heures += ',';
                g += '[' + nombre_json(point.lon) + ',' + nombre_json(point.lat) +
                     (point.altitude ? "," + nombre_json(*point.altitude) : "") + ']';
                // The entry at index j belongs to point j. With a time on the second of three
                // points, the list is null, that time, null.
                heures += point.heure.empty() ? "null" : nlohmann::json(point.heure).dump();
                une_heure = une_heure || !point.heure.empty();
            }
            // One time or null per point, only when the segment has a time.
            e.geometrie = g + "],\"type\":\"LineString\"" + (une_heure ? ",\"temps\":[" + heures + "]" : "") + "}";
            e.categorie = "";
            elements_.push_back(std::move(e));
            // Each segment is an element of its own, so a track with a cut name and three lines
            // adds three.
            if (coupe) ++coupes_;
        }
        segments_.clear();
    }

    ImportGpx terminer() {
        // The order picks the most telling message: no root at all, then a file that stops early,
        // then a sound file with nothing to import.
        if (!racine_vue_) throw Erreur("Ce fichier n'est pas un GPX.");
        if (!pile_.empty())
            throw Erreur("Fichier GPX incomplet : l'élément « " + extrait_pour_message(pile_.back()) +
                         " » n'est pas fermé.");
        if (elements_.empty()) throw Erreur("Aucun point ni tracé dans ce fichier GPX.");
        return {std::move(elements_), coupes_};
    }

    // Must stay declared before `fichier_coupe_`: members are initialised in declaration order,
    // and the flag is worked out from this one.
    const std::string fichier_;
    const bool fichier_coupe_;
    const LimitesGpx& limites_;
    std::vector<std::string_view> pile_;  // local names; they point into the decoded text
    // Text since the latest tag, cleared at each start and end.
    std::string texte_;
    Objet objet_ = Objet::aucun;
    std::size_t profondeur_objet_ = 0;  // the stack's size with the object's element on top
    std::array<double, 2> position_{};
    std::optional<double> altitude_;
    std::string heure_;
    std::vector<std::vector<PointGpx>> segments_;
    bool point_ouvert_ = false;  // a route or track point of the current object is open
    std::string nom_, desc_, cmt_;
    // The first two number the default names, `points_` is held against the limit, and `coupes_`
    // is handed back with the result.
    std::size_t waypoints_ = 0, parcours_ = 0, points_ = 0, coupes_ = 0;
    std::vector<foyer::ElementCarte> elements_;
    bool racine_vue_ = false;
};

}  // namespace

// The result points into the static table, not into the argument, so it may be kept after the
// label is gone. Lowering is done by hand on A to Z, which leaves other bytes and the locale out
// of it.
std::string_view encodage_etiquette(std::string_view etiquette) {
    while (!etiquette.empty() && blanc_ascii(etiquette.front())) etiquette.remove_prefix(1);
    while (!etiquette.empty() && blanc_ascii(etiquette.back())) etiquette.remove_suffix(1);
    std::string minuscules(etiquette);
    for (auto& c : minuscules)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto& table = table_etiquettes();
    const auto it = table.find(minuscules);
    return it == table.end() ? std::string_view{} : std::string_view(it->second);
}

std::vector<std::string_view> encodages_connus() {
    std::vector<std::string_view> noms;
    // Several labels may lead to one name, hence the search before each insertion. The order is
    // that of the sorted labels, not of the names.
    for (const auto& [etiquette, nom] : table_etiquettes())
        if (std::find(noms.begin(), noms.end(), nom) == noms.end()) noms.push_back(nom);
    return noms;
}

std::string decoder_texte_gpx(std::span<const std::uint8_t> octets) {
    // Read from the bytes before any mark is removed; a byte-order mark found below replaces it.
    std::string_view encodage = encodage_etiquette(declaration_encodage(octets));
    const auto commence = [&](std::initializer_list<std::uint8_t> marque) {
        return octets.size() >= marque.size() && std::equal(marque.begin(), marque.end(), octets.begin());
    };
    if (commence({0xEF, 0xBB, 0xBF})) {
        encodage = "UTF-8";
        // The mark is dropped so that it does not come out as a U+FEFF at the head of the text.
        octets = octets.subspan(3);
    } else if (commence({0xFF, 0xFE})) {
        encodage = "UTF-16LE";
        octets = octets.subspan(2);
    } else if (commence({0xFE, 0xFF})) {
        encodage = "UTF-16BE";
        octets = octets.subspan(2);
    }
    if (encodage == "UTF-16LE") return decoder_utf16(octets, false);
    if (encodage == "UTF-16BE") return decoder_utf16(octets, true);
    if (encodage == "x-user-defined") return decoder_x_user_defined(octets);
    if (!encodage.empty() && encodage != "UTF-8") {
        // From here each means is tried in turn and passes on when it returns none: the corrected
        // table, ICU as it is, then iconv. An encoding that none of them knows ends up read as
        // UTF-8, with U+FFFD where that fails.
        const auto& corrections = corrections_tables();
        if (const auto c = corrections.find(encodage); c != corrections.end())
            if (auto texte = decoder_corrige(octets, encodage, c->second)) return std::move(*texte);
        if (auto texte = decoder_icu(octets, encodage)) return std::move(*texte);
        if (auto texte = decoder_iconv(octets, encodage)) return std::move(*texte);
    }
    return decoder_utf8(octets);
}

ImportGpx importer_fichier_gpx(std::span<const std::uint8_t> octets, std::string_view nom_fichier,
                               const LimitesGpx& limites) {
    // Refused on its size before decoding, which would allocate at least as much again.
    if (octets.size() > limites.octets_max)
        throw Erreur("Fichier GPX trop volumineux (" + std::to_string(octets.size() / 1'048'576) + " Mo, " +
                     std::to_string(limites.octets_max / 1'048'576) + " Mo au plus).");
    // A named local, since the reader holds views into it until `lire` returns.
    const std::string texte = decoder_texte_gpx(octets);
    return LectureGpx(nom_fichier, limites).lire(texte);
}

namespace {
// Shared by the function that writes the line and the one that recognises it. Changing either text
// would leave lines already stored in notes unrecognised.
constexpr std::string_view avant_altitude = "Altitude : ";
constexpr std::string_view apres_altitude = " m (d'après le fichier)";
}  // namespace

std::string ligne_altitude_gpx(std::string_view metres) {
    return std::string(avant_altitude).append(metres).append(apres_altitude);
}

bool est_ligne_altitude_gpx(std::string_view ligne) {
    // Strictly longer than both ends together, so they cannot overlap and at least one character
    // stands between them; what that text is goes unchecked.
    return ligne.size() > avant_altitude.size() + apres_altitude.size() && ligne.starts_with(avant_altitude) &&
           ligne.ends_with(apres_altitude);
}

}  // namespace tarvik::carte
