// Temporary files of writers that were killed: a start on the data root, and
// the next export into the exports folder, take them away; nothing else goes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/coffre/coffre.h"
#include "app/demarrage/assemblage.h"
#include "app/entretien/entretien.h"
#include "app/plateforme/trousseau_memoire.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;

// Uses lstat so that a link counts as present even when its target is gone, whereas fs::exists
// follows the link. Any failure of lstat reads as absent.
bool present(const fs::path& p) {
    struct stat info {};
    return ::lstat(p.c_str(), &info) == 0;
}

class FichiersProvisoires : public ::testing::Test {
protected:
    // Not done in SetUp, because a test must be able to lay its files down before the start that
    // should remove them.
    void demarrer() {
        noyau = assembler_noyau({racine.chemin(), racine / "donnees"}, std::make_shared<test::PontEnregistreur>(), cle,
                                std::make_shared<TrousseauMemoire>());
    }
    void TearDown() override {
        // The kernel is null if a test ended before calling demarrer.
        if (noyau) attendre_entretien_donnees(*noyau->etats().obtenir<Coffre>("coffre", "test"));
    }
    // Gives back the refusal or the result without telling which. A caller that expects a JSON
    // string can look for its opening quote.
    std::string appeler(const std::string& nom, const nlohmann::json& args = nlohmann::json::object()) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        noyau->poster({cle, "interface://app/index.html", "main", test::appel_json(nom, args, r)});
        EXPECT_TRUE(r->attendre(std::chrono::seconds(60))) << nom;
        return r->erreur() ? *r->erreur() : r->texte();
    }

    tarvik::test::DossierTemporaire racine;
    // A second folder outside the data root, so that a link can point out of the tree being
    // cleaned.
    tarvik::test::DossierTemporaire ailleurs;
    std::string cle = nouvelle_cle_invocation();
    std::unique_ptr<Noyau> noyau;
};

TEST_F(FichiersProvisoires, AStartTakesAwayWhatKilledWritersLeftAndNothingElse) {
    const char* restes[] = {
        "exports/inventaire-stocks-2024-03-01.csv.provisoire-Ab12Cd",  // a killed stock export
        "exports/sauvegarde-2024-03-01.tarvik.provisoire",
        "donnees/parametres.json.provisoire",
        "donnees/foyer/sauvegarde.provisoire",
        "donnees/foyer/sauvegarde.provisoire-journal",
        "donnees/import-personnel/bail.txt.provisoire",
        "donnees/index/journaux/llama-chat.pid.provisoire",
        "donnees/radio/messages.jsonl.provisoire",
        "recus/photo.jpg.chiffrement.provisoire",
    };
    for (const char* reste : restes) racine.ecrire(reste, "Riz;4;kg\n");
    const char* gardes[] = {
        "exports/notes.provisoire.txt",        // a name of the user's, not of a writer
        "exports/archive/vieux.csv.provisoire",  // inside a folder of the user's
        "exports/provisoire-Ab12Cd",
        "donnees/carte/tuile.provisoire",      // not a folder the writers use
    };
    for (const char* garde : gardes) racine.ecrire(garde, "à garder");
    // A link of a leftover's name goes as a link; what it points to stays.
    const fs::path cible = ailleurs.ecrire("cible.txt", "à garder");
    // The link bears a name that would be removed as a plain file. Following it would destroy the
    // target in the other folder.
    fs::create_symlink(cible, racine / "donnees/verrou.json.provisoire");

    // Nothing is awaited after this call, so the leftovers must be gone by the time the assembly
    // returns.
    demarrer();

    for (const char* reste : restes) EXPECT_FALSE(present(racine / reste)) << reste;
    for (const char* garde : gardes) EXPECT_TRUE(present(racine / garde)) << garde;
    EXPECT_FALSE(present(racine / "donnees/verrou.json.provisoire"));
    EXPECT_EQ(tarvik::test::lire_texte(cible), "à garder");
}

TEST_F(FichiersProvisoires, TheNextStockExportTakesAwayTheLeftoverOfAKilledOne) {
    // The start comes before the leftover is written, so only the export can be what removes it.
    demarrer();
    appeler("enregistrer_article_stock", {{"article", {{"categorie", "eau"}, {"nom", "Eau"}, {"quantite", 6},
                                                       {"unite", "L"}, {"emplacement", "Cave"}}}});
    const fs::path reste = racine.ecrire("exports/inventaire-stocks-2024-03-01.csv.provisoire-Zz09Yy", "Riz;4;kg\n");
    const std::string chemin = appeler("exporter_inventaire_csv");
    // A successful export answers with its path as a quoted JSON string. Stopping here on a
    // refusal keeps the parse below from throwing on plain text.
    ASSERT_EQ(chemin.front(), '"') << chemin;
    EXPECT_TRUE(fs::exists(nlohmann::json::parse(chemin).get<std::string>()));
    EXPECT_FALSE(present(reste));
    // Also covers the export's own temporary file, which must not remain beside the finished one.
    for (const auto& e : fs::directory_iterator(racine / "exports"))
        EXPECT_EQ(e.path().filename().string().find(".provisoire"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace tarvik::app
