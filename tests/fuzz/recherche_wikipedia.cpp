// Fuzz target of the encyclopaedia's searches: the input's first line is a
// query, the rest is both an archive file and an article's HTML. The title
// search narrows the archive's listing (sorted or not) for that query; the
// full-text query's words, expressions and the excerpt of the article's
// text are built, and what each promises of its output is checked.
//
// Seeds in corpus/recherche_wikipedia: queries followed by archives written
// by libzim's own writer (python3-libzim, ecrire_titres_libzim.py) and by
// one of their articles' HTML.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz.h"
#include "moteur/wikipedia/recherche_texte.h"
#include "moteur/wikipedia/recherche_titres.h"
#include "moteur/wikipedia/texte_html.h"

namespace {

using namespace tarvik;

void titres(std::string_view requete, std::string_view octets) {
    const int fd = ::memfd_create("zim", MFD_CLOEXEC);
    if (fd < 0) return;
    for (std::size_t ecrit = 0; ecrit < octets.size();) {
        const ssize_t r = ::write(fd, octets.data() + ecrit, octets.size() - ecrit);
        if (r <= 0) break;
        ecrit += static_cast<std::size_t>(r);
    }
    try {
        const zim::ArchiveZim a = zim::ouvrir_zim("/proc/self/fd/" + std::to_string(fd));
        wikipedia::MesureTitres mesure;
        const auto r = wikipedia::chercher_titres_zim(a, requete, &mesure);
        if (r.size() > wikipedia::TITRES_MAX) fuzz::defaut("plus de 30 titres");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    ::close(fd);
}

void texte(std::string_view requete, std::string_view html) {
    const auto mots = wikipedia::mots_requete(requete);
    for (const auto& m : mots)
        if (m.find('"') != std::string::npos || nombre_caracteres(m) < 2) fuzz::defaut("mot mal découpé");
    wikipedia::expression_match(mots, wikipedia::FormeExpression::toutes);
    wikipedia::expression_match(mots, wikipedia::FormeExpression::une);
    const std::string t = wikipedia::texte_de_html(utf8_avec_remplacement(html));
    const std::string extrait = wikipedia::extrait_texte(t, requete);
    // 260 bytes and a character, every newline shown as three characters, two ellipses.
    if (extrait.size() > 2 * 3 + 3 * (260 + 3)) fuzz::defaut("extrait trop long");
    if (!est_utf8_valide(extrait)) fuzz::defaut("extrait non UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [requete, reste] = fuzz::couper(fuzz::texte(data, size), '\n');
    titres(requete, reste);
    texte(requete, reste);
    return 0;
}
