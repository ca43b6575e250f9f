// Every page of Python's HTML documentation, real pages that another
// program wrote, through the text helpers and the article cutting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "moteur/commun/texte.h"
#include "moteur/wikipedia/passages_article.h"
#include "moteur/wikipedia/texte_html.h"

namespace tarvik::wikipedia {
namespace {

namespace fs = std::filesystem;

const fs::path pages_python = "/usr/share/doc/python3.11/html";

std::vector<fs::path> pages() {
    std::vector<fs::path> liste;
    if (!fs::is_directory(pages_python)) return liste;
    for (const auto& e : fs::recursive_directory_iterator(pages_python))
        if (e.is_regular_file() && e.path().extension() == ".html") liste.push_back(e.path());
    std::sort(liste.begin(), liste.end());
    return liste;
}

std::string lire(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::size_t compter(std::string_view texte, std::string_view motif) {
    std::size_t n = 0;
    for (std::size_t p = texte.find(motif); p != std::string_view::npos; p = texte.find(motif, p + motif.size())) ++n;
    return n;
}

// The first line of `texte` that is empty or has white space at an edge.
std::optional<std::string> ligne_fautive(std::string_view texte) {
    std::size_t debut = 0;
    while (true) {
        const std::size_t fin = std::min(texte.find('\n', debut), texte.size());
        const std::string_view ligne = texte.substr(debut, fin - debut);
        if (ligne.empty() || rogner_blancs(ligne) != ligne) return std::string(ligne);
        if (fin == texte.size()) return std::nullopt;
        debut = fin + 1;
    }
}

TEST(PagesPython, EveryPageGivesCleanTextAndPassagesWithinBounds) {
    const auto liste = pages();
    ASSERT_GT(liste.size(), 400u) << "python3.11-doc is needed (scripts/installer)";
    std::size_t passages_vus = 0;
    for (const auto& chemin : liste) {
        const std::string html = lire(chemin);
        const std::string nom = chemin.lexically_relative(pages_python).string();
        ASSERT_TRUE(est_utf8_valide(html)) << nom;
        const std::string texte = texte_de_html(html);
        ASSERT_TRUE(est_utf8_valide(texte)) << nom;
        EXPECT_EQ(texte.find('\0'), std::string::npos) << nom;
        if (!texte.empty()) {
            EXPECT_EQ(ligne_fautive(texte), std::nullopt) << nom;
        }
        // Markup left behind would bring a "<" that no "&lt;" gave.
        EXPECT_LE(compter(texte, "<"), compter(corps_html(html), "&lt;")) << nom;
        EXPECT_LE(compter(texte, "<script"), compter(corps_html(html), "&lt;script")) << nom;

        const auto passages = passages_d_article(html, chemin.stem().string());
        EXPECT_LE(passages.size(), passages_max) << nom;
        for (const auto& p : passages) {
            ++passages_vus;
            const std::size_t sauts = compter(p.texte, "\n");
            EXPECT_GE(p.texte.size(), 80u) << nom;
            // Several pieces keep within 1000 bytes besides their line feeds; one alone, 1500.
            EXPECT_LE(p.texte.size(), sauts ? 1000 + sauts : 1500) << nom << "\n" << p.texte;
            EXPECT_TRUE(est_utf8_valide(p.texte)) << nom;  // every cut on a character boundary
            EXPECT_EQ(ligne_fautive(p.texte), std::nullopt) << nom;
            if (p.libelle) {
                EXPECT_EQ(*p.libelle, reduire_blancs(*p.libelle)) << nom;  // one line, blanks collapsed
            }
        }
    }
    EXPECT_GT(passages_vus, 5000u);
}

}  // namespace
}  // namespace tarvik::wikipedia
