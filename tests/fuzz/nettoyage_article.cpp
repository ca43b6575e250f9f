// Fuzz target of the article cleaner: any bytes are cleaned as the page
// A/Paris, and the fragment is read back tag by tag: only allowed elements
// and attributes, links only "zim:" or to a place in the article,
// resources only under the base address, no comment, valid UTF-8. The path
// helpers run on the same bytes.
//
// Seeds in corpus/nettoyage_article: the first 16 KiB of two pages of
// Python's documentation (Debian package python3.11-doc 3.11.2,
// /usr/share/doc/python3.11/html: library/urllib.parse.html,
// reference/lexical_analysis.html; PSF License), small enough that a run
// stays far from the time limit, and the page A/Paris of
// tests/moteur/wikipedia/fabrique_articles.py.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "moteur/commun/texte.h"
#include "moteur/wikipedia/nettoyage_article.h"

namespace {

using namespace std::string_view_literals;

void exiger(bool condition) {
    if (!condition) std::abort();
}

const std::string prefixe_ancre(tarvik::wikipedia::PREFIXE_ANCRE);
constexpr std::string_view base = "wikipedia://localhost/encyclop%C3%A9die.zim/";

constexpr std::array elements{
    "a"sv, "abbr"sv, "acronym"sv, "area"sv, "article"sv, "aside"sv, "b"sv, "bdi"sv, "bdo"sv, "blockquote"sv,
    "br"sv, "caption"sv, "center"sv, "cite"sv, "code"sv, "col"sv, "colgroup"sv, "data"sv, "dd"sv, "del"sv,
    "details"sv, "dfn"sv, "div"sv, "dl"sv, "dt"sv, "em"sv, "figcaption"sv, "figure"sv, "footer"sv, "h1"sv,
    "h2"sv, "h3"sv, "h4"sv, "h5"sv, "h6"sv, "header"sv, "hgroup"sv, "hr"sv, "i"sv, "img"sv, "ins"sv, "kbd"sv,
    "li"sv, "map"sv, "mark"sv, "math"sv, "nav"sv, "ol"sv, "p"sv, "pre"sv, "q"sv, "rp"sv, "rt"sv, "rtc"sv,
    "ruby"sv, "s"sv, "samp"sv, "section"sv, "small"sv, "span"sv, "strike"sv, "strong"sv, "sub"sv, "summary"sv,
    "sup"sv, "table"sv, "tbody"sv, "td"sv, "th"sv, "thead"sv, "time"sv, "tr"sv, "tt"sv, "u"sv, "ul"sv, "var"sv,
    "wbr"sv};
constexpr std::array attributs{"id"sv, "lang"sv,  "title"sv,    "href"sv, "hreflang"sv, "dir"sv,     "cite"sv,
                               "align"sv, "char"sv,     "charoff"sv, "span"sv,  "datetime"sv, "size"sv,
                               "width"sv, "alt"sv,      "height"sv, "src"sv,    "start"sv,   "summary"sv,
                               "colspan"sv, "headers"sv, "rowspan"sv, "scope"sv};

template <class T>
bool dans(const T& liste, std::string_view v) {
    return std::find(liste.begin(), liste.end(), v) != liste.end();
}

// Every "<" of the output opens a tag: text and values escape theirs.
void verifier_balises(std::string_view html) {
    for (std::size_t p = html.find('<'); p != std::string_view::npos; p = html.find('<', p + 1)) {
        const std::size_t fin = html.find('>', p);
        exiger(fin != std::string_view::npos);
        std::string_view balise = html.substr(p + 1, fin - p - 1);
        const bool fermante = balise.starts_with('/');
        if (fermante) balise.remove_prefix(1);
        const std::size_t espace = std::min(balise.find(' '), balise.size());
        const std::string_view nom = balise.substr(0, espace);
        exiger(dans(elements, nom));
        std::string_view reste = balise.substr(espace);
        exiger(!fermante || reste.empty());
        while (!reste.empty()) {
            exiger(reste.starts_with(' '));
            const std::size_t egal = reste.find("=\"");
            exiger(egal != std::string_view::npos);
            const std::string_view attribut = reste.substr(1, egal - 1);
            const std::size_t guillemet = reste.find('"', egal + 2);
            exiger(guillemet != std::string_view::npos);
            const std::string_view valeur = reste.substr(egal + 2, guillemet - egal - 2);
            exiger(dans(attributs, attribut));
            // In-page links and ids carry the article's own prefix.
            if (attribut == "href")
                exiger(nom == "a" && (valeur.starts_with("zim:") || valeur.starts_with("#" + prefixe_ancre)));
            if (attribut == "id") exiger(valeur.starts_with(prefixe_ancre));
            if (attribut == "src" || attribut == "cite") exiger(valeur.starts_with(base));
            reste = reste.substr(guillemet + 1);
        }
        p = fin;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::wikipedia;
    const std::string_view entree(reinterpret_cast<const char*>(data), size);
    const std::string html = nettoyer_article(tarvik::utf8_avec_remplacement(entree), "A/Paris", base);
    exiger(tarvik::est_utf8_valide(html));
    exiger(html.find("<!--") == std::string::npos);
    verifier_balises(html);

    const std::string decode = decoder_chemin_url(entree);
    exiger(tarvik::est_utf8_valide(decode));
    const std::string encode = encoder_chemin_url(entree);
    exiger(decoder_chemin_url(encode) == tarvik::utf8_avec_remplacement(entree));
    if (const auto chemin = resoudre_lien_article("A/Paris", entree)) {
        exiger(!chemin->empty() && !chemin->starts_with('/') && tarvik::est_utf8_valide(*chemin));
        exiger(chemin->find("//") == std::string::npos);
    }
    return 0;
}
