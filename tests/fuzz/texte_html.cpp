// Fuzz target of the article text helpers: any bytes go through
// texte_de_html, corps_html, entites_html, elaguer_html and
// passages_d_article, and what each promises of its output is checked.
//
// Seeds in corpus/texte_html: three pages of Python's documentation (Debian
// package python3.11-doc 3.11.2, /usr/share/doc/python3.11/html: about.html,
// c-api/none.html, howto/cporting.html; PSF License) and one article-shaped
// page of ours with the blocks the pruning removes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "moteur/commun/texte.h"
#include "moteur/wikipedia/passages_article.h"
#include "moteur/wikipedia/texte_html.h"

namespace {

void exiger(bool condition) {
    if (!condition) std::abort();
}

// No line empty, none with white space at an edge.
void lignes_propres(std::string_view texte) {
    if (texte.empty()) return;
    std::size_t debut = 0;
    while (true) {
        const std::size_t fin = std::min(texte.find('\n', debut), texte.size());
        const std::string_view ligne = texte.substr(debut, fin - debut);
        exiger(!ligne.empty() && tarvik::rogner_blancs(ligne) == ligne);
        if (fin == texte.size()) return;
        debut = fin + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::wikipedia;
    const std::string_view entree(reinterpret_cast<const char*>(data), size);
    const bool valide = tarvik::est_utf8_valide(entree);
    const bool sans_nul = entree.find('\0') == std::string_view::npos;

    const std::string_view corps = corps_html(entree);
    exiger(corps.data() >= entree.data() && corps.data() + corps.size() <= entree.data() + entree.size());

    std::string decode;
    entites_html(entree, decode);
    exiger(decode.size() <= entree.size());  // every reference is longer than what it gives
    exiger(!sans_nul || decode.find('\0') == std::string::npos);
    exiger(!valide || tarvik::est_utf8_valide(decode));

    const std::string texte = texte_de_html(entree);
    lignes_propres(texte);
    exiger(!sans_nul || texte.find('\0') == std::string::npos);
    exiger(!valide || tarvik::est_utf8_valide(texte));

    const std::string plie = motif_sans_accents(entree);
    exiger(!valide || tarvik::est_utf8_valide(plie));

    exiger(elaguer_html(entree, "div").size() <= entree.size());

    const auto passages = passages_d_article(entree, "Titre");
    exiger(passages.size() <= passages_max);
    for (const auto& p : passages) {
        std::size_t sauts = 0;
        for (char c : p.texte) sauts += c == '\n';
        exiger(p.texte.size() >= 80 && p.texte.size() <= (sauts ? 1000 + sauts : 1500));
        exiger(!valide || tarvik::est_utf8_valide(p.texte));
        lignes_propres(p.texte);
    }
    return 0;
}
