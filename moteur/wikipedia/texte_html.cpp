// Article HTML to plain text, by one forward scan: whole articles of several
// megabytes go through here once each while an archive is indexed.
#include "moteur/wikipedia/texte_html.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarvik::wikipedia {

namespace {

constexpr auto npos = std::string_view::npos;

bool est_alnum_ascii(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char minuscule_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool est_blanc_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void ajouter_utf8(std::string& sortie, UChar32 c) {
    char tampon[U8_MAX_LENGTH];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(tampon, n, c);
    sortie.append(tampon, static_cast<std::size_t>(n));
}

// The character a reference name stands for, or -1.
UChar32 decoder_reference(std::string_view nom) {
    if (nom == "lt") return '<';
    if (nom == "gt") return '>';
    if (nom == "amp") return '&';
    if (nom == "quot") return '"';
    if (nom == "apos") return '\'';
    if (nom == "nbsp" || nom == "#160") return ' ';
    if (nom.size() < 2 || nom[0] != '#') return -1;
    std::string_view chiffres = nom.substr(1);
    unsigned base = 10;
    if (chiffres[0] == 'x' || chiffres[0] == 'X') {
        base = 16;
        chiffres.remove_prefix(1);
    }
    if (!chiffres.empty() && chiffres[0] == '+') chiffres.remove_prefix(1);
    if (chiffres.empty()) return -1;
    std::uint64_t valeur = 0;
    for (char c : chiffres) {
        unsigned chiffre = 0;
        if (c >= '0' && c <= '9') chiffre = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') chiffre = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') chiffre = static_cast<unsigned>(c - 'A' + 10);
        else return -1;
        valeur = valeur * base + chiffre;
        if (valeur > 0xFFFFFFFFu) return -1;
    }
    if (valeur > 0x10FFFF || (valeur >= 0xD800 && valeur <= 0xDFFF)) return -1;
    // A NUL would cut the text short wherever it is handled as a C string.
    if (valeur == 0) return 0xFFFD;
    return static_cast<UChar32>(valeur);
}

// The raw output split into lines, white space collapsed and trimmed in
// each, empty lines dropped, the rest joined by line feeds.
std::string nettoyer_lignes(std::string_view brut) {
    std::string sortie;
    sortie.reserve(brut.size());
    const auto* octets = reinterpret_cast<const std::uint8_t*>(brut.data());
    const auto taille = static_cast<std::int64_t>(brut.size());
    bool ligne_vide = true;
    bool blanc_en_attente = false;
    for (std::int64_t i = 0; i < taille;) {
        const char c = brut[static_cast<std::size_t>(i)];
        std::int64_t suivant = i + 1;
        bool blanc = false;
        if (c == '\n') {
            ligne_vide = true;
            blanc_en_attente = false;
            i = suivant;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x80) {
            blanc = est_blanc_ascii(c);
        } else {
            // Lengths above 2^31 are read in windows that U8_NEXT can index.
            const std::int32_t fenetre = static_cast<std::int32_t>(std::min<std::int64_t>(taille - i, 4));
            std::int32_t k = 0;
            UChar32 point = 0;
            U8_NEXT(octets + i, k, fenetre, point);
            suivant = i + k;
            blanc = point >= 0 && u_isUWhiteSpace(point);
        }
        if (blanc) {
            blanc_en_attente = !ligne_vide;
        } else {
            if (ligne_vide) {
                if (!sortie.empty()) sortie += '\n';
                ligne_vide = false;
            } else if (blanc_en_attente) {
                sortie += ' ';
            }
            blanc_en_attente = false;
            sortie.append(brut.data() + i, static_cast<std::size_t>(suivant - i));
        }
        i = suivant;
    }
    return sortie;
}

// A tag name, lower-cased; names longer than any we look for stay unmatched.
struct NomBalise {
    std::array<char, 12> lettres{};
    std::size_t taille = 0;
    bool trop_long = false;

    std::string_view vue() const { return trop_long ? std::string_view() : std::string_view(lettres.data(), taille); }
};

NomBalise nom_de_balise(std::string_view balise) {
    std::size_t k = 0;
    while (k < balise.size() && balise[k] == '/') ++k;
    NomBalise nom;
    for (; k < balise.size() && est_alnum_ascii(balise[k]); ++k) {
        if (nom.taille == nom.lettres.size()) {
            nom.trop_long = true;
            continue;
        }
        nom.lettres[nom.taille++] = minuscule_ascii(balise[k]);
    }
    return nom;
}

bool est_bloc(std::string_view nom) {
    static constexpr std::string_view blocs[] = {
        "p",  "div", "br", "li", "ul", "ol", "dl", "dd",    "dt",      "h1",      "h2",         "h3",  "h4",
        "h5", "h6",  "tr", "td", "th", "table", "caption", "section", "figcaption", "blockquote", "pre", "details", "summary"};
    for (auto b : blocs)
        if (b == nom) return true;
    return false;
}

// The element name whose whole content is dropped, as a literal that
// outlives the tag, or an empty view.
std::string_view nom_saute(std::string_view nom) {
    static constexpr std::string_view sautes[] = {"script", "style", "noscript", "template", "svg", "math"};
    for (auto s : sautes)
        if (s == nom) return s;
    return {};
}

bool commence_sans_casse(std::string_view texte, std::size_t position, std::string_view motif) {
    if (texte.size() - position < motif.size()) return false;
    for (std::size_t k = 0; k < motif.size(); ++k)
        if (minuscule_ascii(texte[position + k]) != motif[k]) return false;
    return true;
}

// The folded form of one lower-case character, or nullptr to keep it.
const char* pli_motif(UChar32 c) {
    switch (c) {
        case U'à': case U'â': case U'ä': case U'á': case U'ã': case U'å': return "a";
        case U'ç': return "c";
        case U'é': case U'è': case U'ê': case U'ë': return "e";
        case U'î': case U'ï': case U'í': case U'ì': return "i";
        case U'ô': case U'ö': case U'ó': case U'ò': case U'õ': case U'ø': return "o";
        case U'ù': case U'û': case U'ü': case U'ú': return "u";
        case U'ÿ': case U'ý': return "y";
        case U'ñ': return "n";
        case U'\u2019': case U'\u2018': case U'\u02BC': return "'";
        case U'_': return " ";
        case U'œ': return "oe";
        case U'æ': return "ae";
        case U'ß': return "ss";
        default: return nullptr;
    }
}

void ajouter_plie(std::string& sortie, UChar32 c) {
    if (const char* plie = pli_motif(c)) sortie += plie;
    else ajouter_utf8(sortie, c);
}

}  // namespace

std::string_view corps_html(std::string_view html) {
    std::size_t debut = npos;
    for (std::size_t p = html.find('<'); p != npos; p = html.find('<', p + 1))
        if (commence_sans_casse(html, p, "<body")) {
            debut = p;
            break;
        }
    if (debut == npos) return html;
    const std::size_t chevron = html.find('>', debut + 5);
    if (chevron == npos) return html;
    const std::size_t d = chevron + 1;
    std::size_t f = html.rfind("</body>");
    if (f == npos) f = html.rfind("</BODY>");
    const std::size_t fin = (f != npos && f >= d) ? f : html.size();
    return html.substr(d, fin - d);
}

void entites_html(std::string_view texte, std::string& sortie) {
    std::size_t i = 0;
    while (true) {
        const std::size_t et = texte.find('&', i);
        if (et == npos) {
            sortie.append(texte.substr(i));
            return;
        }
        sortie.append(texte.substr(i, et - i));
        // At most 9 bytes between "&" and ";": the search never runs far.
        const std::string_view fenetre = texte.substr(et + 1, 10);
        const std::size_t point_virgule = fenetre.find(';');
        if (point_virgule != npos) {
            const UChar32 c = decoder_reference(fenetre.substr(0, point_virgule));
            if (c >= 0) {
                ajouter_utf8(sortie, c);
                i = et + 1 + point_virgule + 1;
                continue;
            }
        }
        sortie += '&';
        i = et + 1;
    }
}

std::string texte_de_html(std::string_view html) {
    const std::string_view corps = corps_html(html);
    std::string brut;
    brut.reserve(corps.size() / 2);
    std::string_view saute;  // the skipped element's name while skipping
    std::size_t profondeur = 0;
    std::size_t i = 0;
    while (i < corps.size()) {
        const std::size_t chevron = corps.find('<', i);
        if (profondeur == 0) entites_html(corps.substr(i, chevron == npos ? npos : chevron - i), brut);
        if (chevron == npos) break;
        if (corps.compare(chevron, 4, "<!--") == 0) {
            const std::size_t fin = corps.find("-->", chevron + 4);
            if (fin == npos) break;
            i = fin + 3;
            continue;
        }
        const std::size_t ferme = corps.find('>', chevron + 1);
        if (ferme == npos) break;
        const std::string_view balise = corps.substr(chevron + 1, ferme - chevron - 1);
        i = ferme + 1;
        const bool fin = !balise.empty() && balise.front() == '/';
        const bool auto_fermante = !balise.empty() && balise.back() == '/';
        const NomBalise nom = nom_de_balise(balise);
        const std::string_view n = nom.vue();
        if (profondeur > 0) {
            if (n == saute) {
                if (fin) --profondeur;
                else if (!auto_fermante) ++profondeur;
            }
            continue;
        }
        if (!fin && !auto_fermante) {
            saute = nom_saute(n);
            // A footnote call mark: its bracketed number is no text.
            if (saute.empty() && n == "sup" && balise.find("reference") != npos) saute = "sup";
            if (!saute.empty()) {
                profondeur = 1;
                continue;
            }
        }
        if (est_bloc(n)) {
            brut += '\n';
        } else if (n == "img") {
            const std::size_t alt = balise.find("alt=\"");
            if (alt == npos) continue;
            const std::size_t debut = alt + 5;
            const std::size_t guillemet = balise.find('"', debut);
            if (guillemet == npos || guillemet == debut) continue;
            brut += ' ';
            entites_html(balise.substr(debut, guillemet - debut), brut);
            brut += ' ';
        }
    }
    return nettoyer_lignes(brut);
}

std::string motif_sans_accents(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size());
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    for (std::size_t i = 0; i < texte.size();) {
        const char b = texte[i];
        if (static_cast<unsigned char>(b) < 0x80) {
            sortie += b == '_' ? ' ' : minuscule_ascii(b);
            ++i;
            continue;
        }
        const std::int32_t fenetre = static_cast<std::int32_t>(std::min<std::size_t>(texte.size() - i, 4));
        std::int32_t k = 0;
        UChar32 c = 0;
        U8_NEXT(octets + i, k, fenetre, c);
        if (c < 0) {
            // Bytes that are no character are kept as they are.
            sortie.append(texte.data() + i, static_cast<std::size_t>(k));
        } else if (c == 0x130) {
            // The one unconditional full lower-case mapping of several characters.
            sortie += "i\u0307";
        } else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
            ajouter_plie(sortie, c + 0x20);
        } else {
            ajouter_plie(sortie, c < 0x100 ? c : u_tolower(c));
        }
        i += static_cast<std::size_t>(k);
    }
    return sortie;
}

}  // namespace tarvik::wikipedia
