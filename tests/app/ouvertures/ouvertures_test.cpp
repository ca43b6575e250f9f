#include "app/ouvertures/ouvertures.h"

#include <gtest/gtest.h>

#include "tests/app/doubles.h"

namespace tarvik::app {
namespace {

// The queued items as the interface receives them, key order included.
std::vector<std::string> file_json(EtatOuvertures& e) {
    std::vector<std::string> v;
    for (const Ouverture& o : e.file) v.push_back(vers_json(o).dump());
    return v;
}

TEST(Ouvertures, LinksOfTheMakersDomainAndTarvikUrlsAreQueued) {
    EtatOuvertures e;
    const std::vector<std::string> urls{
        "https://exemple.org/lier/#jeton",  // trailing slash and fragment
        "https://www.exemple.org/lier",
        "https://exemple.org/lier/plus",    // a further segment: dropped
        "https://ailleurs.org/lier",        // another host: dropped
        "tarvik:rejoindre?code=12",
        "TARVIK://n/importe/quoi",
        // A URL parser reads a backslash as '/' here: the host is evil.example.
        "https://evil.example\\@exemple.org/lier#jeton",
        "\t HTTPS://WWW.Exemple.ORG/li\ner#Jeton \n",  // cleaned as a parser does
    };
    EXPECT_EQ(mettre_en_file(e, urls, "exemple.org"), 5u);
    ASSERT_EQ(e.file.size(), 5u);
    EXPECT_EQ(file_json(e)[0], R"({"id":"1","genre":"lien","nom":"","lien":"https://exemple.org/lier/#jeton"})");
    EXPECT_EQ(e.file[1].id, "2");
    EXPECT_EQ(e.file[2].id, "5");
    EXPECT_EQ(e.file[2].lien, "tarvik:rejoindre?code=12");
    // The scheme and a web host come lower-cased; the fragment stays as it was.
    EXPECT_EQ(e.file[3].lien, "tarvik://n/importe/quoi");
    EXPECT_EQ(e.file[4].id, "8");
    EXPECT_EQ(e.file[4].lien, "https://www.exemple.org/lier#Jeton");
    EXPECT_TRUE(e.fichiers.empty());
    // Without a configured domain, only tarvik: links are recognised.
    EtatOuvertures sans;
    EXPECT_EQ(mettre_en_file(sans, urls, ""), 2u);
}

TEST(Ouvertures, FilesAreKeptByTheirExtensionAlone) {
    EtatOuvertures e;
    const std::vector<std::string> urls{
        "file:///home/a/Trace%20du%20jour.GPX",
        "file:///home/a/.gpx",
        "file:///home/a/notes.txt",
        "file://localhost/tmp/foyer.tarvik",
        "file://autre/tmp/foyer.tarvik",
        "file:///home/a/foyer.tarvik",
        "file:///home/a/caf%E9.gpx",  // not UTF-8: the name is repaired, the path kept
        "file:///home/a/notes.txt%00.gpx",  // would open notes.txt
        "file:/home/a/sans-hote.gpx",
    };
    EXPECT_EQ(mettre_en_file(e, urls, "exemple.org"), 5u);
    ASSERT_EQ(e.file.size(), 5u);
    EXPECT_EQ(e.fichiers.at("9").first, std::filesystem::path("/home/a/sans-hote.gpx"));
    EXPECT_EQ(file_json(e)[0], R"({"id":"1","genre":"gpx","nom":"Trace du jour.GPX"})");
    EXPECT_EQ(e.file[1].id, "4");
    EXPECT_EQ(e.file[1].genre, "sauvegarde");
    EXPECT_EQ(e.file[2].id, "6");  // the same file twice: two items
    EXPECT_EQ(e.file[3].nom, "caf\xEF\xBF\xBD.gpx");
    EXPECT_EQ(e.fichiers.at("1"), (std::pair<std::filesystem::path, bool>{"/home/a/Trace du jour.GPX", false}));
    EXPECT_EQ(e.fichiers.at("7").first, std::filesystem::path("/home/a/caf\xE9.gpx"));
    EXPECT_EQ(e.compteur, 9u);
}

TEST(Ouvertures, OneEventPerBatchAndNoneWhenNothingWasKept) {
    Etats etats;
    auto etat = std::make_shared<EtatOuvertures>();
    etats.enregistrer(etat);
    test::PontEnregistreur pont;
    recevoir_ouvertures(etats, &pont, {"file:///a.gpx", "file:///b.txt", "tarvik:x"}, "");
    recevoir_ouvertures(etats, &pont, {"file:///b.txt", "http://exemple.org/lier"}, "");
    ASSERT_EQ(pont.evenements.size(), 1u);
    EXPECT_EQ(pont.evenements[0], (std::pair<std::string, nlohmann::json>{"ouverture", nullptr}));
    EXPECT_EQ(etat->file.size(), 2u);
    EXPECT_EQ(etat->file[1].id, "3");
    EXPECT_EQ(etat->compteur, 5u);
}

}  // namespace
}  // namespace tarvik::app
