// Reading an article: paths of both namespace forms, redirects, the main
// page, and the refusals, on an archive of namespace "A" from the project's
// fixture writer and one of namespace "C" from libzim's writer.
#include "moteur/wikipedia/article_wikipedia.h"

#include <gtest/gtest.h>

#include <fstream>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace tarvik::wikipedia {
namespace {

namespace fs = std::filesystem;

// The archives are built once by a Python script and shared by the tests of the suite, while each
// test opens them through a state of its own.
class ArticleWikipedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by pointer because the folder must live from the first test to the last, and is
        // removed with its contents when the suite ends.
        dossier = new test::DossierTemporaire;
        const auto script = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/wikipedia/fabrique_articles.py";
        const auto r = test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " +
                                    test::guillemets((*dossier / "wikipedia").string()) + " 2>&1");
        ASSERT_EQ(r.code, 0) << r.texte;
    }
    static void TearDownTestSuite() { delete dossier; }

    // The failure's sentence, or the article.
    std::string echec(std::string_view fichier, std::optional<std::string> chemin) {
        try {
            // An accepted article comes back as a sentence too, so one table can hold refusals and
            // the case that must pass.
            const auto a = article_zim(etat, fichier, chemin);
            return "réussite : " + a.chemin;
        } catch (const Erreur& e) {
            return e.texte(Langue::francais);
        }
    }

    static test::DossierTemporaire* dossier;
    // Built for each test from the shared folder, so `SetUpTestSuite` must have run before any
    // fixture object exists.
    EtatWikipedia etat{dossier->chemin()};
};
test::DossierTemporaire* ArticleWikipedia::dossier = nullptr;

TEST_F(ArticleWikipedia, RedirectionsEtPageDAccueil) {
    const auto lutece = article_zim(etat, "encyclopedie.zim", "A/Lutece");
    EXPECT_EQ(lutece.chemin, "A/Paris");
    EXPECT_EQ(lutece.titre, "Paris");
    // The name reported is the redirect's title, accent included, not the path `A/Lutece` that was
    // asked for.
    EXPECT_EQ(lutece.redirige_depuis, "Lutèce");

    // The header's main page is a redirect: followed, and not reported.
    const auto accueil = article_zim(etat, "encyclopedie.zim", std::nullopt);
    EXPECT_EQ(accueil.chemin, "A/Paris");
    EXPECT_EQ(accueil.redirige_depuis, std::nullopt);
    // However the article was reached, its page is the same.
    EXPECT_EQ(accueil.html, lutece.html);

    const auto direct = article_zim(etat, "encyclopedie.zim", "A/Paris");
    EXPECT_EQ(direct.redirige_depuis, std::nullopt);

    // libzim points the header at its W/mainPage redirect.
    const auto moderne = article_zim(etat, "moderne.zim", std::nullopt);
    // In namespace "C" the letter is not part of the path, neither in what is asked nor in what
    // comes back.
    EXPECT_EQ(moderne.chemin, "Paris");
    EXPECT_EQ(moderne.redirige_depuis, std::nullopt);
    EXPECT_EQ(article_zim(etat, "moderne.zim", "Lutece").redirige_depuis, "Lutèce");
}

TEST_F(ArticleWikipedia, LaPageEstNettoyeeAvecLesAdressesDeLArchive) {
    const std::string html = article_zim(etat, "encyclopedie.zim", "A/Paris").html;
    // Links within the archive become `zim:` addresses with the path percent-encoded, `é` as
    // %C3%A9 and `:` as %3A. Links that lead outside lose their address but keep their text.
    // Anchors and ids within the page take the prefix `article-`, together, so that notes still
    // find their target. Images point at the archive by its file name.
    for (const char* present :
         {R"(<a href="zim:A/Lyon">Lyon</a>)", R"(<a href="zim:A/Gare_de_Lyon">la gare</a>)", R"(<a href="#article-cite_note-1">[1]</a>)",
          R"(<h1 id="article-titre">Paris</h1>)",
          "<a>en ligne</a>", "<a>l'aide</a>", R"(<a href="zim:A/Cat%C3%A9gorie%3AParis">la catégorie</a>)",
          R"(<a href="zim:Lyon">Lyon encore</a>)",
          R"(<img src="wikipedia://localhost/encyclopedie.zim/I/Tour.png" alt="Tour" width="48" height="48">)",
          "<div>", "<section><p>Fin <math>x</math></p></section>", "<table><tr><td>pied</td></tr></table>"})
        EXPECT_NE(html.find(present), std::string::npos) << present << "\n" << html;
    // Searched in the whole page, text included, so what a script or a comment contained must be
    // gone as well as its tags. The last id looked for is the page's own, without the prefix.
    for (const char* absent : {"alert", "document.write", "color", "commentaire", "class=", " id=\"titre", "<title", "onclick"})
        EXPECT_EQ(html.find(absent), std::string::npos) << absent << "\n" << html;

    // Namespace "C": the article has no folder; a climb past the top is ignored.
    const std::string moderne = article_zim(etat, "moderne.zim", "Paris").html;
    // Compared whole, so anything added or left behind shows. With no folder, the image resolves
    // from the top of the archive.
    EXPECT_EQ(moderne, R"(<p><a href="zim:Lyon">Lyon</a> <img src="wikipedia://localhost/moderne.zim/images/Tour.png")"
                       R"( alt="t"> <a href="zim:Lyon">haut</a></p>)");
}

TEST_F(ArticleWikipedia, UnTexteQuiNEstPasDeLUtf8EstRemplace) {
    // Invalid bytes each give a replacement character and the text around them stays: a damaged
    // page can still be read.
    EXPECT_EQ(article_zim(etat, "encyclopedie.zim", "A/Octets").html, "<p>caf\uFFFD \uFFFD fin</p>");
}

TEST_F(ArticleWikipedia, LesRefusSontLaPhraseDeLInterface) {
    // A path must match exactly, namespace letter included for the old form and without it for the
    // new one. A redirect is judged by where it leads, so `A/Vers_image` is refused as the image
    // it ends on. The type decides, not the namespace: an HTML page under `I` is accepted.
    const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> cas{
        {"encyclopedie.zim", "Paris", "article absent : Paris"},
        {"encyclopedie.zim", "", "article absent : "},
        {"encyclopedie.zim", "/A/Paris", "article absent : /A/Paris"},
        {"encyclopedie.zim", "AA/Paris", "article absent : AA/Paris"},
        {"encyclopedie.zim", "A/Supprime", "« Supprime » est vide"},
        {"encyclopedie.zim", "I/Tour.png", "« Tour Eiffel » n'est pas un article (image/png)"},
        {"encyclopedie.zim", "A/Vers_image", "« Tour Eiffel » n'est pas un article (image/png)"},
        {"encyclopedie.zim", "I/hors_liste.bin", "« hors_liste.bin » n'est pas un article (application/octet-stream)"},
        {"encyclopedie.zim", "I/page.html", "réussite : I/page.html"},
        {"sans_accueil.zim", std::nullopt, "l'archive n'a pas de page d'accueil"},
        {"absente.zim", std::nullopt, "archive Wikipédia absente : absente.zim"},
        {"moderne.zim", "C/Paris", "article absent : C/Paris"},
    };
    for (const auto& [fichier, chemin, phrase] : cas) EXPECT_EQ(echec(fichier, chemin), phrase) << chemin.value_or("-");
}

// Every page of Python's documentation packed by zimwriterfs, cleaned, then
// read back by html5-parser (tests/moteur/wikipedia/verifier_articles.py).
TEST(ArticlesPython, ChaquePageNettoyeeNeGardeQueLePermis) {
    const fs::path source = "/usr/share/doc/python3.11/html";
    // A missing package fails the test instead of skipping it, so the check cannot quietly stop
    // running.
    ASSERT_TRUE(fs::is_directory(source)) << "python3.11-doc missing: run scripts/installer";
    ASSERT_EQ(test::lancer(test::programme_python() + " -c 'import html5_parser, libzim' 2>&1").code, 0)
        << "python3-html5-parser or python3-libzim missing: run scripts/installer";
    test::DossierTemporaire dossier;
    // The state is given the parent folder and finds archives by bare file name in its `wikipedia`
    // subfolder, so the file has to be written there.
    const fs::path archive = dossier / "wikipedia/doc_python.zim";
    fs::create_directories(archive.parent_path());
    const auto z = test::lancer("/usr/bin/zimwriterfs -j -w index.html -I _static/py.png -l eng -t Python -d Doc -c P"
                                " -p P " + test::guillemets(source.string()) + " " +
                                test::guillemets(archive.string()) + " 2>&1");
    ASSERT_EQ(z.code, 0) << z.texte;

    EtatWikipedia etat(dossier.chemin());
    const auto zim = ouvrir_archive_wikipedia(etat, "doc_python.zim");
    const fs::path sorties = dossier / "propres";
    fs::create_directories(sorties);
    std::ofstream liste(sorties / "liste.txt");
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < zim->entete().nombre_entrees; ++i) {
        const zim::EntreeZim e = zim::lire_entree_zim(*zim, i);
        // Redirects are left out because they would give the same article again. The type is asked
        // only of entries that have content.
        if (e.espace != 'C' || e.genre != zim::GenreEntree::contenu ||
            !type_mime_entree(*zim, e).starts_with("text/html"))
            continue;
        const auto article = article_zim(etat, "doc_python.zim", e.chemin);
        // Files are named by number since a path may contain slashes. Line n of the list, counted
        // from zero, names the article in n.html, so both must be written in the same pass.
        std::ofstream(sorties / (std::to_string(n++) + ".html"), std::ios::binary) << article.html;
        liste << article.chemin << '\n';
    }
    // Closed before the script starts, or the end of the list could still be in the buffer.
    liste.close();
    // Without a floor, a loop that found no page at all would leave nothing to check and pass.
    ASSERT_GT(n, 400u);
    const auto script = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/wikipedia/verifier_articles.py";
    const auto r = test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " +
                                test::guillemets(archive.string()) + " " + test::guillemets(sorties.string()) +
                                " wikipedia://localhost/doc_python.zim/ 2>&1");
    EXPECT_EQ(r.code, 0) << r.texte.substr(0, 4000);
    // The script must say it checked as many pages as were written: a zero exit code alone would
    // not show that some were missed.
    EXPECT_NE(r.texte.find("verifie " + std::to_string(n)), std::string::npos) << r.texte.substr(0, 400);
}

}  // namespace
}  // namespace tarvik::wikipedia
