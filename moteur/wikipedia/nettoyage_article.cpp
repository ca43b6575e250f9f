// The article cleaner: gumbo parses the body as a fragment in a div; one
// walk over its tree decides what stays and writes the result by the HTML
// fragment serialisation rules (gumbo has no serialiser). The walk keeps its
// own stack, so a deeply nested page cannot exhaust the thread's stack.
#include "moteur/wikipedia/nettoyage_article.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <utility>
#include <vector>

#include "moteur/commun/texte.h"
#include "moteur/wikipedia/texte_html.h"

namespace tarvik::wikipedia {

namespace {

using namespace std::string_view_literals;

constexpr std::array elements_permis{
    "a"sv,      "abbr"sv,    "acronym"sv, "area"sv,   "article"sv, "aside"sv,   "b"sv,          "bdi"sv,
    "bdo"sv,    "blockquote"sv, "br"sv,   "caption"sv, "center"sv, "cite"sv,    "code"sv,       "col"sv,
    "colgroup"sv, "data"sv,  "dd"sv,      "del"sv,    "details"sv, "dfn"sv,     "div"sv,        "dl"sv,
    "dt"sv,     "em"sv,      "figcaption"sv, "figure"sv, "footer"sv, "h1"sv,    "h2"sv,         "h3"sv,
    "h4"sv,     "h5"sv,      "h6"sv,      "header"sv, "hgroup"sv,  "hr"sv,      "i"sv,          "img"sv,
    "ins"sv,    "kbd"sv,     "li"sv,      "map"sv,    "mark"sv,    "math"sv,    "nav"sv,        "ol"sv,
    "p"sv,      "pre"sv,     "q"sv,       "rp"sv,     "rt"sv,      "rtc"sv,     "ruby"sv,       "s"sv,
    "samp"sv,   "section"sv, "small"sv,   "span"sv,   "strike"sv,  "strong"sv,  "sub"sv,        "summary"sv,
    "sup"sv,    "table"sv,   "tbody"sv,   "td"sv,     "th"sv,      "thead"sv,   "time"sv,       "tr"sv,
    "tt"sv,     "u"sv,       "ul"sv,      "var"sv,    "wbr"sv};
static_assert(elements_permis.size() == 77);

struct AttributsElement {
    std::string_view element;
    std::initializer_list<std::string_view> attributs;
};

const std::array<AttributsElement, 17>& attributs_par_element() {
    static const std::array<AttributsElement, 17> table{{
        {"a", {"href", "hreflang"}},
        {"bdo", {"dir"}},
        {"blockquote", {"cite"}},
        {"col", {"align", "char", "charoff", "span"}},
        {"colgroup", {"align", "char", "charoff", "span"}},
        {"del", {"cite", "datetime"}},
        {"hr", {"align", "size", "width"}},
        {"img", {"align", "alt", "height", "src", "width"}},
        {"ins", {"cite", "datetime"}},
        {"ol", {"start"}},
        {"q", {"cite"}},
        {"table", {"align", "char", "charoff", "summary"}},
        {"tbody", {"align", "char", "charoff"}},
        {"td", {"align", "char", "charoff", "colspan", "headers", "rowspan"}},
        {"th", {"align", "char", "charoff", "colspan", "headers", "rowspan", "scope"}},
        {"thead", {"align", "char", "charoff"}},
        {"tr", {"align", "char", "charoff"}},
    }};
    return table;
}

bool attribut_permis(std::string_view element, std::string_view attribut) {
    if (attribut == "lang" || attribut == "title" || attribut == "id") return true;
    for (const auto& e : attributs_par_element())
        if (e.element == element) return std::find(e.attributs.begin(), e.attributs.end(), attribut) != e.attributs.end();
    return false;
}

bool attribut_adresse(std::string_view attribut) {
    return attribut == "href" || attribut == "src" || attribut == "cite" || attribut == "longdesc";
}

bool lettre_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool chiffre_ascii(char c) { return c >= '0' && c <= '9'; }
bool caractere_schema(char c) { return lettre_ascii(c) || chiffre_ascii(c) || c == '+' || c == '-' || c == '.'; }

// The scheme before the first ":" when `texte` starts with one.
std::optional<std::string> schema_de(std::string_view texte) {
    if (texte.empty() || !lettre_ascii(texte[0])) return std::nullopt;
    for (std::size_t i = 1; i < texte.size(); ++i) {
        if (texte[i] == ':') {
            std::string s(texte.substr(0, i));
            for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            return s;
        }
        if (!caractere_schema(texte[i])) return std::nullopt;
    }
    return std::nullopt;
}

// The scheme of an address as a URL parser reads it: C0 controls and
// spaces around it and tabs and line breaks inside it do not count.
std::optional<std::string> schema_adresse(std::string_view valeur) {
    std::string nette;
    for (char c : valeur)
        if (c != '\t' && c != '\n' && c != '\r') nette += c;
    std::size_t debut = 0;
    while (debut < nette.size() && static_cast<unsigned char>(nette[debut]) <= 0x20) ++debut;
    return schema_de(std::string_view(nette).substr(debut));
}

bool schema_permis(const std::string& schema) { return schema == "zim" || schema == "wikipedia" || schema == "http"; }

// Unicode White_Space: the code point that ends at `fin` (exclusive) or starts at `debut`.
bool blanc_unicode(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point starting at `i` and its length (1 for a byte that does not start a valid sequence).
std::pair<char32_t, std::size_t> point_en(std::string_view t, std::size_t i) {
    const auto o = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char b = o(i);
    if (b < 0x80) return {b, 1};
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (n == 1 || i + n > t.size()) return {0xFFFD, 1};
    char32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((o(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (o(i + k) & 0x3F);
    }
    return {c, n};
}

std::string_view rogner_blancs_unicode(std::string_view t) {
    while (!t.empty()) {
        const auto [c, n] = point_en(t, 0);
        if (!blanc_unicode(c)) break;
        t.remove_prefix(n);
    }
    while (!t.empty()) {
        // Step back to the start of the last code point (at most 4 bytes).
        std::size_t debut = t.size() - 1;
        while (debut > 0 && t.size() - debut < 4 && (static_cast<unsigned char>(t[debut]) & 0xC0) == 0x80) --debut;
        const auto [c, n] = point_en(t, debut);
        if (debut + n != t.size() || !blanc_unicode(c)) break;
        t.remove_suffix(n);
    }
    return t;
}

void echapper(std::string_view texte, bool attribut, std::string& sortie) {
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (c == '&') sortie += "&amp;";
        else if (c == '<') sortie += "&lt;";
        else if (c == '>') sortie += "&gt;";
        else if (c == '"' && attribut) sortie += "&quot;";
        else if (c == '\xC2' && i + 1 < texte.size() && texte[i + 1] == '\xA0') {
            sortie += "&nbsp;";
            ++i;
        } else sortie += c;
    }
}

bool element_vide(std::string_view nom) {
    constexpr std::array vides{"area"sv, "base"sv, "basefont"sv, "bgsound"sv, "br"sv,    "col"sv,
                               "embed"sv, "frame"sv, "hr"sv,     "img"sv,     "input"sv, "keygen"sv,
                               "link"sv, "meta"sv,  "param"sv,  "source"sv,  "track"sv, "wbr"sv};
    return std::find(vides.begin(), vides.end(), nom) != vides.end();
}

std::string nom_element(const GumboElement& e) {
    if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    std::string nom(piece.data ? piece.data : "", piece.data ? piece.length : 0);
    for (char& c : nom) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return nom;
}

struct Sortie {
    void operator()(GumboOutput* o) const { gumbo_destroy_output(&kGumboDefaultOptions, o); }
};

// Gumbo's tree building looks through its whole stack of open elements at
// many tags, so its time grows with the square of the nesting. Articles nest
// a few dozen deep; past this, start tags are dropped (their text stays).
constexpr std::size_t PROFONDEUR_MAX = 512;

bool fermeture_implicite(std::string_view nom) {
    constexpr std::array noms{"p"sv, "li"sv, "dt"sv, "dd"sv, "tr"sv, "td"sv, "th"sv, "option"sv};
    return std::find(noms.begin(), noms.end(), nom) != noms.end();
}

bool blanc_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool etranger(std::string_view nom) { return nom == "svg" || nom == "math"; }

// The position of `motif` (lower-case ASCII) in `texte` from `depuis`, ASCII case ignored.
std::size_t chercher_sans_casse(std::string_view texte, std::string_view motif, std::size_t depuis) {
    const auto egal = [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; };
    const auto it = std::search(texte.begin() + static_cast<std::ptrdiff_t>(std::min(depuis, texte.size())), texte.end(),
                                motif.begin(), motif.end(), egal);
    return it == texte.end() ? std::string_view::npos : static_cast<std::size_t>(it - texte.begin());
}

bool texte_brut(std::string_view nom) {
    constexpr std::array noms{"script"sv, "style"sv, "textarea"sv, "title"sv, "xmp"sv, "iframe"sv,
                              "noembed"sv, "noframes"sv, "noscript"sv};
    return std::find(noms.begin(), noms.end(), nom) != noms.end();
}

// The body with the start tags that would open an element deeper than
// PROFONDEUR_MAX removed, and the end tags that then match no open element;
// the body itself, as a view, when it never gets that deep. One scan, with
// a stack of names that follows the parser's closely enough: it closes an
// element at its end tag and the few that close themselves, and over-counts
// otherwise, so that the parser's stack is never deeper than this one.
std::string_view aplatir(std::string_view corps, std::string& aplati) {
    std::vector<std::string> ouverts;
    std::size_t etrangers = 0;  // open svg and math elements
    std::vector<std::pair<std::size_t, std::size_t>> retires;  // [debut, fin) of dropped tags
    bool trop_profond = false;
    std::size_t i = 0;
    while ((i = corps.find('<', i)) != std::string_view::npos) {
        const std::size_t debut = i;
        if (corps.substr(i, 4) == "<!--") {
            const std::size_t fin = corps.find("-->", i + 4);
            if (fin == std::string_view::npos) break;
            i = fin + 3;
            continue;
        }
        const bool fermante = i + 1 < corps.size() && corps[i + 1] == '/';
        std::size_t j = i + (fermante ? 2 : 1);
        if (j >= corps.size() || !lettre_ascii(corps[j])) {
            ++i;
            continue;  // text, or a declaration the parser treats as a comment
        }
        std::string nom;
        for (; j < corps.size() && corps[j] != '>' && corps[j] != '/' && !blanc_ascii(corps[j]); ++j)
            nom += static_cast<char>(corps[j] >= 'A' && corps[j] <= 'Z' ? corps[j] + 32 : corps[j]);
        const std::size_t fin = corps.find('>', j);
        if (fin == std::string_view::npos) break;
        i = fin + 1;
        if (fermante) {
            const auto it = std::find(ouverts.rbegin(), ouverts.rend(), nom);
            if (it == ouverts.rend()) {
                retires.emplace_back(debut, i);
                continue;
            }
            const auto premier = std::prev(it.base());
            etrangers -= static_cast<std::size_t>(std::count_if(premier, ouverts.end(), [](const std::string& n) { return etranger(n); }));
            ouverts.erase(premier, ouverts.end());
            continue;
        }
        if (element_vide(nom)) continue;
        if (texte_brut(nom)) {
            // Its content is text up to its own end tag.
            const std::size_t fin_brut = chercher_sans_casse(corps, "</" + nom, i);
            i = fin_brut == std::string_view::npos ? corps.size() : fin_brut;
            ouverts.push_back(nom);
            continue;
        }
        if (corps[fin - 1] == '/' && etrangers > 0) continue;  // self-closing only in foreign content
        if (fermeture_implicite(nom) && !ouverts.empty() && ouverts.back() == nom) ouverts.pop_back();
        if (ouverts.size() >= PROFONDEUR_MAX) {
            trop_profond = true;
            retires.emplace_back(debut, i);
            continue;
        }
        if (etranger(nom)) ++etrangers;
        ouverts.push_back(std::move(nom));
    }
    if (!trop_profond) return corps;
    aplati.reserve(corps.size());
    std::size_t copie = 0;
    for (const auto& [debut, fin] : retires) {
        aplati.append(corps.substr(copie, debut - copie));
        copie = fin;
    }
    aplati.append(corps.substr(copie));
    return aplati;
}

class Nettoyeur {
public:
    Nettoyeur(std::string_view chemin, std::string_view base) : chemin_(chemin), base_(base) {}

    std::string nettoyer(const GumboNode* racine) {
        // Work items: a node to visit, or an end tag to write.
        struct Tache {
            const GumboNode* noeud;
            std::string fin;
        };
        std::vector<Tache> pile;
        auto empiler_enfants = [&pile](const GumboVector& enfants) {
            for (unsigned i = enfants.length; i-- > 0;) pile.push_back({static_cast<const GumboNode*>(enfants.data[i]), {}});
        };
        empiler_enfants(racine->v.element.children);
        while (!pile.empty()) {
            Tache t = std::move(pile.back());
            pile.pop_back();
            if (!t.noeud) {
                debut_pre_ = false;
                sortie_ += t.fin;
                continue;
            }
            const GumboNode* n = t.noeud;
            switch (n->type) {
                case GUMBO_NODE_TEXT:
                case GUMBO_NODE_WHITESPACE:
                case GUMBO_NODE_CDATA:
                    texte(n->v.text.text);
                    break;
                case GUMBO_NODE_ELEMENT:
                case GUMBO_NODE_TEMPLATE: {
                    const GumboElement& e = n->v.element;
                    const std::string nom = nom_element(e);
                    if (nom == "script" || nom == "style") break;
                    const bool permis =
                        (e.tag_namespace == GUMBO_NAMESPACE_HTML &&
                         std::find(elements_permis.begin(), elements_permis.end(), nom) != elements_permis.end()) ||
                        (e.tag_namespace == GUMBO_NAMESPACE_MATHML && nom == "math");
                    if (permis) {
                        ouvrir(nom, e);
                        if (element_vide(nom)) break;
                        pile.push_back({nullptr, "</" + nom + ">"});
                        debut_pre_ = nom == "pre";
                    }
                    empiler_enfants(e.children);
                    break;
                }
                default:  // comments, and the document node that a fragment has none of
                    break;
            }
        }
        return std::move(sortie_);
    }

private:
    void texte(const char* t) {
        const std::string_view v(t);
        // A leading line feed of a pre is dropped by parsing: written twice, it survives.
        if (debut_pre_ && v.starts_with('\n')) sortie_ += '\n';
        if (!v.empty()) debut_pre_ = false;
        echapper(v, false, sortie_);
    }

    void ouvrir(const std::string& nom, const GumboElement& e) {
        debut_pre_ = false;
        sortie_ += '<';
        sortie_ += nom;
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
            if (a->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE) continue;
            const std::string_view attribut(a->name), valeur(a->value);
            if (!attribut_permis(nom, attribut)) continue;
            if (attribut_adresse(attribut)) {
                const auto schema = schema_adresse(valeur);
                if (schema && !schema_permis(*schema)) continue;
            }
            const DecisionAttribut d = filtrer_attribut_article(nom, attribut, valeur, chemin_, base_);
            if (d.genre == DecisionAttribut::Genre::retirer) continue;
            sortie_ += ' ';
            sortie_ += attribut;
            sortie_ += "=\"";
            echapper(d.genre == DecisionAttribut::Genre::remplacer ? std::string_view(d.valeur) : valeur, true, sortie_);
            sortie_ += '"';
        }
        sortie_ += '>';
    }

    std::string_view chemin_, base_;
    std::string sortie_;
    bool debut_pre_ = false;
};

// A body never takes a head start tag: the parser ignores it there, and in
// SVG it first leaves the SVG and is then ignored. The parser library
// aborts on some documents of that second kind (an assertion on its body
// element), so these tags are dropped before it sees them.
std::string_view sans_debuts_head(std::string_view texte, std::string& tampon) {
    const auto debut_head = [&](std::size_t i) {
        if (texte[i] != '<' || i + 4 >= texte.size()) return false;
        for (std::size_t k = 0; k < 4; ++k)
            if (std::tolower(static_cast<unsigned char>(texte[i + 1 + k])) != "head"[k]) return false;
        const char suite = i + 5 < texte.size() ? texte[i + 5] : '>';
        return suite == '>' || suite == '/' || suite == ' ' || suite == '\t' || suite == '\n' || suite == '\r' ||
               suite == '\f';
    };
    std::size_t i = texte.find('<');
    while (i != std::string_view::npos && !debut_head(i)) i = texte.find('<', i + 1);
    if (i == std::string_view::npos) return texte;
    tampon.clear();
    std::size_t copie = 0;
    for (; i != std::string_view::npos; i = texte.find('<', i + 1)) {
        if (!debut_head(i)) continue;
        tampon.append(texte.substr(copie, i - copie));
        const std::size_t fin = texte.find('>', i);
        copie = fin == std::string_view::npos ? texte.size() : fin + 1;
        if (fin == std::string_view::npos) break;
        i = fin;
    }
    tampon.append(texte.substr(std::min(copie, texte.size())));
    return tampon;
}

}  // namespace

std::string nettoyer_article(std::string_view html, std::string_view chemin, std::string_view base) {
    std::string aplati;
    std::string sans_head;
    const std::string_view corps = sans_debuts_head(aplatir(corps_html(html), aplati), sans_head);
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    options.max_errors = 0;  // the errors are never read
    const std::unique_ptr<GumboOutput, Sortie> arbre(gumbo_parse_with_options(&options, corps.data(), corps.size()));
    if (!arbre || !arbre->root || arbre->root->type != GUMBO_NODE_ELEMENT) return {};
    return Nettoyeur(chemin, base).nettoyer(arbre->root);
}

DecisionAttribut filtrer_attribut_article(std::string_view element, std::string_view attribut, std::string_view valeur,
                                          std::string_view chemin, std::string_view base) {
    // The article's ids are prefixed, so that none can meet an id of the
    // page it is placed into; its in-page links follow them.
    if (attribut == "id") {
        if (valeur.empty()) return {DecisionAttribut::Genre::retirer, {}};
        return {DecisionAttribut::Genre::remplacer, std::string(PREFIXE_ANCRE) + std::string(valeur)};
    }
    const bool lien = element == "a" && attribut == "href";
    if (lien) {
        if (const auto ancre = ancre_dans_article(chemin, valeur))
            return {DecisionAttribut::Genre::remplacer, "#" + std::string(PREFIXE_ANCRE) + *ancre};
    }
    if (!lien && !(attribut == "src" || attribut == "cite" || attribut == "longdesc" || attribut == "href")) return {};
    const auto cible = resoudre_lien_article(chemin, valeur);
    if (!cible) return {DecisionAttribut::Genre::retirer, {}};
    if (lien) return {DecisionAttribut::Genre::remplacer, lien_zim(*cible)};
    return {DecisionAttribut::Genre::remplacer, std::string(base) + encoder_chemin_url(*cible)};
}

std::optional<std::string> ancre_dans_article(std::string_view chemin, std::string_view lien) {
    const std::string_view v = rogner_blancs_unicode(lien);
    const std::size_t diese = v.find('#');
    if (diese == std::string_view::npos || diese + 1 == v.size()) return std::nullopt;
    const std::string_view avant = v.substr(0, diese);
    if (!avant.empty()) {
        // "Paris#Histoire" from the article "A/Paris" is a place in it too.
        if (avant.find('?') != std::string_view::npos) return std::nullopt;
        const auto cible = resoudre_lien_article(chemin, avant);
        if (!cible || *cible != chemin) return std::nullopt;
    }
    return decoder_chemin_url(v.substr(diese + 1));
}

std::optional<std::string> resoudre_lien_article(std::string_view chemin, std::string_view lien) {
    std::string_view v = rogner_blancs_unicode(lien);
    v = v.substr(0, v.find_first_of("?#"));
    if (v.empty() || v.starts_with('/') || schema_de(v)) return std::nullopt;

    std::vector<std::string> pieces;
    for (std::size_t debut = 0;;) {
        const std::size_t barre = chemin.find('/', debut);
        if (barre == std::string_view::npos) break;  // the last piece is the article itself
        pieces.emplace_back(chemin.substr(debut, barre - debut));
        debut = barre + 1;
    }
    const std::string decode = decoder_chemin_url(v);
    const std::string_view d(decode);
    for (std::size_t debut = 0; debut <= d.size();) {
        const std::size_t barre = std::min(d.find('/', debut), d.size());
        const std::string_view piece = d.substr(debut, barre - debut);
        debut = barre + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (!pieces.empty()) pieces.pop_back();
            continue;
        }
        pieces.emplace_back(piece);
    }
    if (pieces.empty()) return std::nullopt;
    return joindre(pieces, "/");
}

std::string encoder_chemin_url(std::string_view texte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string sortie;
    sortie.reserve(texte.size());
    for (char c : texte) {
        if (lettre_ascii(c) || chiffre_ascii(c) || c == '-' || c == '.' || c == '/' || c == '_' || c == '~') {
            sortie += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            sortie += '%';
            sortie += hex[b >> 4];
            sortie += hex[b & 0x0F];
        }
    }
    return sortie;
}

std::string lien_zim(std::string_view chemin) { return "zim:" + encoder_chemin_url(chemin); }

std::string decoder_chemin_url(std::string_view texte) {
    const auto valeur = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string octets;
    octets.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte[i] == '%' && i + 2 < texte.size() && valeur(texte[i + 1]) >= 0 && valeur(texte[i + 2]) >= 0) {
            octets += static_cast<char>(valeur(texte[i + 1]) * 16 + valeur(texte[i + 2]));
            i += 2;
        } else {
            octets += texte[i];
        }
    }
    return utf8_avec_remplacement(octets);
}

}  // namespace tarvik::wikipedia
