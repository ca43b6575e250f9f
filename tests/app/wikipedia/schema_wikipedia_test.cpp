// The `wikipedia` scheme as the web view meets it: the program's own
// handler asked through tarvik-commande --schema, on the archives of
// tests/moteur/wikipedia/fabrique_articles.py.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tarvik::test::guillemets;

// Asks for resources and articles by running the command-line program as a child process, then
// compares its output with the files the archives were made from. One temporary data root is built
// before the first test and shared by the whole suite, so tests must leave its archives unchanged.
// Scheme requests go through a helper that sends many addresses in one run and pairs each printed
// line with a body file; the article command is run directly and judged by its exit code and
// standard output.
class SchemaWikipedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        racine = new tarvik::test::DossierTemporaire;
        const auto script = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/wikipedia/fabrique_articles.py";
        const auto r = tarvik::test::lancer(tarvik::test::programme_python() + " " +
                                            guillemets(script.string()) + " " +
                                            guillemets((*racine / "donnees/wikipedia").string()) + " 2>&1");
        ASSERT_EQ(r.code, 0) << r.texte;
    }
    static void TearDownTestSuite() { delete racine; }

    struct Reponse {
        json ligne;
        std::string corps;
    };
    // One tool run asking every address in turn.
    static std::vector<Reponse> demander(const std::vector<std::string>& adresses) {
        // Each address gets its own --sortie file just before its --schema, numbered by its
        // position in the list. Numbers restart at 0 on each call in the shared folder, so a later
        // call reuses the names of an earlier one.
        std::string ligne = tarvik::test::programme_commande() + " --racine " + guillemets(racine->chemin().string());
        for (std::size_t i = 0; i < adresses.size(); ++i)
            ligne += " --sortie " + guillemets((*racine / ("corps-" + std::to_string(i))).string()) + " --schema " +
                     guillemets(adresses[i]);
        const auto r = tarvik::test::lancer(ligne + " 2>/dev/null");
        EXPECT_EQ(r.code, 0) << r.texte;
        std::vector<Reponse> reponses;
        std::istringstream lignes(r.texte);
        for (std::size_t i = 0; i < adresses.size(); ++i) {
            // Line i answers address i. The string is new on each turn, so if the tool prints too
            // few lines the rest are empty, not copies of the last one. Parsing with exceptions
            // off turns such a line into a discarded value instead of throwing here.
            std::string l;
            std::getline(lignes, l);
            const auto octets = tarvik::lire_fichier(*racine / ("corps-" + std::to_string(i)));
            reponses.push_back({json::parse(l, nullptr, false), std::string(octets.begin(), octets.end())});
        }
        return reponses;
    }
    // The script leaves the source files beside the archives, which gives the expected bytes
    // without reading an archive.
    static std::string ressource(const std::string& nom) {
        const auto octets = tarvik::lire_fichier(*racine / "donnees/wikipedia" / nom);
        return {octets.begin(), octets.end()};
    }

    static tarvik::test::DossierTemporaire* racine;
};
tarvik::test::DossierTemporaire* SchemaWikipedia::racine = nullptr;

// An array of [name, value] pairs, so the comparison also fixes the order of the headers. Without
// json::array, nlohmann would read a list of pairs that start with strings as an object and lose
// that order.
json entetes_servis(const std::string& type) {
    return json::array({{"Content-Type", type},
                        {"Cache-Control", "max-age=86400"},
                        {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"},
                        {"Access-Control-Allow-Origin", "*"},
                        {"X-Content-Type-Options", "nosniff"}});
}

TEST_F(SchemaWikipedia, LesRessourcesSontServiesTellesQuelles) {
    const std::string base = "wikipedia://localhost/encyclopedie.zim/";
    // Address, expected type, source file. The Tour.png rows show that extra slashes and the query
    // are ignored, and that escapes are decoded in both the archive name and the path: %65 is e,
    // %2E is a dot. In moderne.zim paths have no leading I/.
    const std::vector<std::tuple<std::string, std::string, std::string>> cas{
        {base + "I/style.css", "text/css", "style.css"},
        {base + "I/logo.svg", "image/svg+xml", "logo.svg"},
        {base + "I/police.woff2", "font/woff2", "police.woff2"},
        {base + "A/Vers_image", "image/png", "Tour.png"},
        {"wikipedia://localhost///encyclopedie.zim/I/Tour.png?x=1", "image/png", "Tour.png"},
        {"wikipedia://localhost/encyclop%65die.zim/I/Tour%2Epng", "image/png", "Tour.png"},
        {base + "I/hors_liste.bin", "application/octet-stream", "hors_liste.bin"},
        {"wikipedia://localhost/moderne.zim/images/Tour.png", "image/png", "moderne-Tour.png"},
    };
    std::vector<std::string> adresses;
    for (const auto& c : cas) adresses.push_back(std::get<0>(c));
    const auto reponses = demander(adresses);
    for (std::size_t i = 0; i < cas.size(); ++i) {
        const auto& [adresse, type, fichier] = cas[i];
        EXPECT_EQ(reponses[i].ligne["statut"], 200) << adresse;
        EXPECT_EQ(reponses[i].ligne["entetes"], entetes_servis(type)) << adresse;
        EXPECT_EQ(reponses[i].corps, ressource(fichier)) << adresse;
        EXPECT_EQ(reponses[i].ligne["octets"], reponses[i].corps.size()) << adresse;
    }
}

TEST_F(SchemaWikipedia, PagesScriptsEtAdressesInvalidesRepondent404) {
    const std::string base = "wikipedia://localhost/encyclopedie.zim/";
    // The two %2F addresses decode to paths that do lead to the real archive, one from the data
    // root and one from the archive folder. They must fail all the same, although I/Tour.png is
    // served when the archive is given by its plain name.
    const std::vector<std::string> adresses{
        base + "A/Paris",       base + "I/page.html",  base + "I/app.js",
        base + "I/vieux.js",    base + "A/Supprime",   base + "I/absente.png",
        base + "Tour.png",      "wikipedia://localhost/encyclopedie.zim",
        "wikipedia://localhost/", "wikipedia://localhost",
        "wikipedia://localhost/donnees%2Fwikipedia%2Fencyclopedie.zim/I/Tour.png",
        "wikipedia://localhost/..%2Fwikipedia%2Fencyclopedie.zim/I/Tour.png",
        "wikipedia://localhost/absente.zim/I/Tour.png",
    };
    const auto reponses = demander(adresses);
    for (std::size_t i = 0; i < adresses.size(); ++i) {
        EXPECT_EQ(reponses[i].ligne["statut"], 404) << adresses[i];
        // A refusal carries this single header, with none of the cache or content policy headers
        // of a served resource.
        EXPECT_EQ(reponses[i].ligne["entetes"], json::array({{"Access-Control-Allow-Origin", "*"}})) << adresses[i];
        EXPECT_EQ(reponses[i].ligne["octets"], 0) << adresses[i];
        EXPECT_EQ(reponses[i].corps, "") << adresses[i];
    }
}

// The command's answer keeps its keys in order; a refusal is its sentence.
TEST_F(SchemaWikipedia, LaCommandeArticleRepondSesQuatreCles) {
    const std::string r = tarvik::test::programme_commande() + " --racine " + guillemets(racine->chemin().string());
    const auto lutece = tarvik::test::lancer(
        r + R"( article_wikipedia '{"fichier":"moderne.zim","chemin":"Lutece"}' 2>/dev/null)");
    ASSERT_EQ(lutece.code, 0) << lutece.texte;
    // ordered_json keeps the keys as printed; plain json sorts them and would put html before
    // titre, so the check on their order would fail.
    const auto j = nlohmann::ordered_json::parse(lutece.texte);
    std::vector<std::string> cles;
    for (const auto& [cle, _] : j.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"chemin", "titre", "html", "redirige_depuis"}));
    // The answer gives the path reached, not the one asked for. The redirect is named by its
    // accented title, while the request used the unaccented path Lutece.
    EXPECT_EQ(j["chemin"], "Paris");
    EXPECT_EQ(j["redirige_depuis"], "Lutèce");
    EXPECT_EQ(json::parse(tarvik::test::lancer(r + R"( article_wikipedia '{"fichier":"moderne.zim","chemin":null}')"
                                               " 2>/dev/null").texte)["redirige_depuis"],
              nullptr);

    // The bare path Paris exists in moderne.zim but not in this archive. Standard error is
    // discarded, so the sentence must come on standard output, along with exit code 1.
    const auto absent =
        tarvik::test::lancer(r + R"( article_wikipedia '{"fichier":"encyclopedie.zim","chemin":"Paris"}' 2>/dev/null)");
    EXPECT_EQ(absent.code, 1);
    EXPECT_EQ(absent.texte, "article absent : Paris\n");
}

}  // namespace
