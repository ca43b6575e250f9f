#include "app/chemins/chemins.h"

#include <gtest/gtest.h>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

TEST(Chemins, DataFolderPathsFollowDonneesAndRootPathsStayUnderTheRoot) {
    const Chemins c{"/racine", "/ailleurs/donnees"};
    EXPECT_EQ(c.base_foyer(), "/ailleurs/donnees/foyer/foyer.sqlite");
    EXPECT_EQ(c.index_bibliotheque(), "/ailleurs/donnees/index/pelmun.sqlite");
    EXPECT_EQ(c.journaux(), "/ailleurs/donnees/index/journaux");
    EXPECT_EQ(c.tuiles(), "/ailleurs/donnees/carte/tuiles");
    EXPECT_EQ(c.enregistrements_radio(), "/ailleurs/donnees/radio/enregistrements");
    EXPECT_EQ(c.rapports_arretes(), "/ailleurs/donnees/rapports-arretes");
    EXPECT_EQ(c.recus(), "/racine/recus");
    EXPECT_EQ(c.exports(), "/racine/exports");
    EXPECT_EQ(c.registre_sources(), "/racine/sources/registre.csv");
}

TEST(Chemins, RegistryInTheDataFolderWinsOverTheBuildTreeOne) {
    test::DossierTemporaire t;
    const Chemins c{t.chemin(), t / "donnees"};
    t.ecrire("sources/registre.csv", "id\n");
    EXPECT_EQ(c.registre_sources(), t / "sources/registre.csv");
    t.ecrire("donnees/registre.csv", "id\n");
    EXPECT_EQ(c.registre_sources(), t / "donnees/registre.csv");
}

void index_avec(const fs::path& donnees, std::initializer_list<const char*> ids) {
    fs::create_directories(donnees / "index");
    auto db = base::Connexion::ouvrir(donnees / "index/pelmun.sqlite", base::Connexion::Acces::lecture_ecriture_creation);
    db.executer("CREATE TABLE documents (id TEXT PRIMARY KEY)");
    for (const char* id : ids) db.preparer("INSERT INTO documents VALUES (?1)").lier(1, std::string_view(id)).pas();
}

TEST(IndexADocumentsPersonnels, PrefixIgnoresAsciiCaseAndMustStartTheId) {
    struct Cas {
        std::initializer_list<const char*> ids;
        bool attendu;
    };
    const Cas cas[] = {
        {{}, false},
        {{"guide-orsec", "xperso-1"}, false},
        {{"guide-orsec", "PERSO-notes"}, true},
        {{"perso-facture"}, true},
    };
    for (const Cas& c : cas) {
        test::DossierTemporaire t;
        index_avec(t.chemin(), c.ids);
        EXPECT_EQ(index_a_documents_personnels(t.chemin()), c.attendu);
    }
}

TEST(IndexADocumentsPersonnels, MissingIndexIsFalseButABrokenOneIsAnError) {
    test::DossierTemporaire t;
    EXPECT_FALSE(index_a_documents_personnels(t.chemin()));
    fs::create_directories(t / "index/pelmun.sqlite");  // a folder of that name
    EXPECT_FALSE(index_a_documents_personnels(t.chemin()));

    test::DossierTemporaire sans_table;
    fs::create_directories(sans_table / "index");
    base::Connexion::ouvrir(sans_table / "index/pelmun.sqlite", base::Connexion::Acces::lecture_ecriture_creation)
        .executer("CREATE TABLE autre (x)");
    EXPECT_THROW(index_a_documents_personnels(sans_table.chemin()), Erreur);

    test::DossierTemporaire pas_sqlite;
    pas_sqlite.ecrire("index/pelmun.sqlite", "ceci n'est pas une base de données, mais un texte assez long");
    EXPECT_THROW(index_a_documents_personnels(pas_sqlite.chemin()), Erreur);
}

}  // namespace
}  // namespace tarvik::app
