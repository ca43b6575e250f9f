// The opened-files commands through the real registry, on files that exist.
#include <gtest/gtest.h>

#include "app/ouvertures/ouvertures.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The bench's commands and the test work on one shared state: the commands reach it through the
// registry, and a test can also fill it directly through etat.
class CommandesOuvertures : public ::testing::Test {
protected:
    CommandesOuvertures() { banc.etats.enregistrer(etat); }

    // The answer of an asynchronous command, bytes included.
    std::shared_ptr<test::RepondeurEnregistreur> appeler(const std::string& nom, const json& arguments) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        // The answer does not come back from this call but lands in r, so the wait below must
        // succeed before a test reads bytes or an error from it.
        EXPECT_TRUE(banc.registre.aiguiller_commande_app(test::appel_json(nom, arguments, r), banc.etats, banc.pont,
                                                         banc.execution));
        EXPECT_TRUE(r->attendre()) << nom;
        return r;
    }
    std::string url(const fs::path& chemin) {
        std::string s = "file://";
        // Spaces alone are escaped, so a path holding '%', '#' or '?' would be read differently;
        // the file names used here avoid them.
        for (char c : chemin.string()) s += c == ' ' ? std::string("%20") : std::string(1, c);
        return s;
    }

    std::shared_ptr<EtatOuvertures> etat = std::make_shared<EtatOuvertures>();
    tarvik::test::DossierTemporaire dossier;
    test::BancCommandes banc;
};

TEST_F(CommandesOuvertures, TheQueueIsTakenOnceAndFilesStayReadableUntilForgotten) {
    // The length is given because the text holds a zero byte: 19 characters, a newline, then 0 and
    // 1 make 22, where a plain C string would stop after 20.
    const fs::path sauvegarde = dossier.ecrire("Foyer du 3 mai.TARVIK", std::string("TARVIK-SAUVEGARDE-1\n\0\1", 22));
    const fs::path trace = dossier.ecrire("trace.gpx", "<gpx/>");
    // An address uses up a number whether it is kept or not: the second is on another host and is
    // dropped, so the ids go 1, 3, 4.
    recevoir_ouvertures(banc.etats, banc.pont.get(),
                        {url(sauvegarde), "https://ailleurs.org/lier", url(trace), "tarvik://sos"}, "exemple.org");

    const auto prises = banc.appeler("prendre_ouvertures");
    ASSERT_FALSE(prises.erreur) << *prises.erreur;
    EXPECT_EQ(prises.texte,
              R"([{"id":"1","genre":"sauvegarde","nom":"Foyer du 3 mai.TARVIK"},)"
              R"({"id":"3","genre":"gpx","nom":"trace.gpx"},)"
              R"({"id":"4","genre":"lien","nom":"","lien":"tarvik://sos"}])");
    EXPECT_EQ(banc.appeler("prendre_ouvertures").texte, "[]");

    const auto octets = appeler("lire_ouverture", {{"id", "1"}})->octets();
    ASSERT_TRUE(octets);
    EXPECT_EQ(std::string(octets->begin(), octets->end()), std::string("TARVIK-SAUVEGARDE-1\n\0\1", 22));
    EXPECT_EQ(appeler("lire_ouverture", {{"id", "1"}})->octets(), octets) << "a read does not forget the file";

    EXPECT_EQ(banc.appeler("oublier_ouverture", {{"id", "1"}}).texte, "null");
    EXPECT_EQ(appeler("lire_ouverture", {{"id", "1"}})->erreur(), "Fichier ouvert introuvable.");
    EXPECT_TRUE(fs::exists(sauvegarde)) << "the user's own file stays on disk";
    EXPECT_EQ(banc.appeler("oublier_ouverture", {{"id", "1"}}).texte, "null") << "twice is no error";
    EXPECT_EQ(appeler("lire_ouverture", {{"id", "2"}})->erreur(), "Fichier ouvert introuvable.")
        << "an id used up by an ignored address has no file";

    // The state holds the path, not the contents, so a file removed after it was queued fails at
    // reading time with the system's own message.
    fs::remove(trace);
    EXPECT_EQ(appeler("lire_ouverture", {{"id", "3"}})->erreur(), "Lecture du fichier ouvert : No such file or directory");
}

TEST_F(CommandesOuvertures, ATemporaryCopyIsDeletedWhenForgottenAndAFolderIsNeverRead) {
    const fs::path copie = dossier.ecrire("copie.gpx", "<gpx/>");
    fs::create_directories(dossier / "dossier.gpx");
    {
        // The braces release the mutex before the commands run on the same state.
        std::lock_guard v(etat->mutex);
        // The flag decides what forgetting does to the disk: true deletes the file, false leaves
        // it.
        etat->fichiers["7"] = {copie, true};
        etat->fichiers["8"] = {dossier / "dossier.gpx", false};
    }
    // Tests the prefix at position 0 alone; the system's words after it are left open.
    EXPECT_EQ(appeler("lire_ouverture", {{"id", "8"}})->erreur()->rfind("Lecture du fichier ouvert : ", 0), 0u);
    EXPECT_EQ(banc.appeler("oublier_ouverture", {{"id", "7"}}).texte, "null");
    EXPECT_FALSE(fs::exists(copie));
    EXPECT_EQ(banc.appeler("oublier_ouverture", {{"id", "8"}}).texte, "null");
    EXPECT_TRUE(fs::exists(dossier / "dossier.gpx"));
    EXPECT_TRUE(banc.appeler("lire_ouverture", json::object()).erreur) << "id is required";
}

}  // namespace
}  // namespace tarvik::app
