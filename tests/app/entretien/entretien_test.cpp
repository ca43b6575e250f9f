// The protection pass through the real core's vault.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/coffre/coffre.h"
#include "app/demarrage/arret.h"
#include "app/demarrage/assemblage.h"
#include "app/entretien/entretien.h"
#include "app/plateforme/trousseau_memoire.h"
#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/bibliotheque/sources.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
namespace ch = tarvik::chiffrement;

class Entretien : public ::testing::Test {
protected:
    void SetUp() override { demarrer(); }
    // A start of the program on the same data folder and keychain.
    void demarrer() {
        if (coffre) attendre_entretien_donnees(*coffre);
        noyau.reset();
        noyau = assembler_noyau({racine.chemin(), donnees}, std::make_shared<test::PontEnregistreur>(), cle_invocation,
                                trousseau);
        coffre = noyau->etats().obtenir<Coffre>("coffre", "test");
        ASSERT_TRUE(coffre->copie_cle());
        attendre_entretien_donnees(*coffre);  // the pass the start-up itself launched
    }
    void TearDown() override { attendre_entretien_donnees(*coffre); }
    bool lancer() { return lancer_entretien_donnees(noyau->etats()); }

    tarvik::test::DossierTemporaire racine;
    fs::path donnees = racine / "donnees";
    const std::string cle_invocation = nouvelle_cle_invocation();
    const std::shared_ptr<TrousseauMemoire> trousseau = std::make_shared<TrousseauMemoire>();
    std::unique_ptr<Noyau> noyau;
    std::shared_ptr<Coffre> coffre;
};

TEST_F(Entretien, PersonalDocumentsMoveAndPlainFilesGetEncrypted) {
    {
        auto commun = bibliotheque::ouvrir_index_passages(donnees / "index/pelmun.sqlite");
        commun.executer(
            "INSERT INTO documents (id, titre, annee) VALUES ('perso-bail', 'Bail', 2019), ('perso-vide', 'Vide', NULL), "
            "('guide', 'Guide public', 2020);"
            "INSERT INTO passages (document_id, page, texte, vecteur) VALUES ('perso-bail', 3, 'loyer de janvier', x'0102'),"
            " ('guide', 1, 'eau potable', NULL);"
            "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;");
    }
    // One document was already copied by an interrupted pass.
    {
        auto perso = bibliotheque::ouvrir_index_personnel(donnees, *coffre->copie_cle());
        perso.executer("INSERT INTO documents (id, titre) VALUES ('perso-vide', 'Vide')");
    }
    racine.ecrire("donnees/import-personnel/registre.csv",
                  "id,titre,fichier\nperso-bail,\"Bail, signé\",import-personnel/bail.txt\nperso-vide,Vide,\n");
    racine.ecrire("donnees/import-personnel/bail.txt", "bail");
    racine.ecrire("donnees/import-personnel/.extraction-1234", "texte extrait");
    racine.ecrire("recus/photo.jpg", "jpeg");
    racine.ecrire("recus/._photo.jpg", "ressource");
    racine.ecrire("donnees/radio/enregistrements/appel.wav", "wav");

    ASSERT_TRUE(lancer());
    attendre_entretien_donnees(*coffre);
    {
        std::lock_guard v(coffre->mutex);
        EXPECT_FALSE(coffre->avertissement_radio) << *coffre->avertissement_radio;
        EXPECT_EQ(coffre->documents_deplaces, 2u);
        EXPECT_FALSE(coffre->migration_en_cours);
        EXPECT_FALSE(coffre->migration_etape);
    }
    auto commun = bibliotheque::ouvrir_index_passages(donnees / "index/pelmun.sqlite");
    EXPECT_EQ(ch::compter_lignes(commun, "SELECT count(*) FROM documents"), 1);
    EXPECT_EQ(ch::compter_lignes(commun, "SELECT count(*) FROM passages_fts WHERE passages_fts MATCH 'loyer'"), 0);
    auto perso = bibliotheque::ouvrir_index_personnel(donnees, *coffre->copie_cle());
    auto q = perso.preparer("SELECT annee FROM documents WHERE id = 'perso-bail'");
    ASSERT_TRUE(q.pas());
    EXPECT_EQ(q.entier(0), 2019);
    EXPECT_EQ(ch::compter_lignes(perso, "SELECT count(*) FROM passages_fts WHERE passages_fts MATCH 'loyer'"), 1);
    EXPECT_GT(ch::compter_lignes(perso, "SELECT min(id) FROM passages"), 1099511627775);
    EXPECT_FALSE(fs::exists(donnees / "import-personnel/.extraction-1234"));
    for (const char* f : {"donnees/import-personnel/bail.txt", "donnees/import-personnel/registre.csv", "recus/photo.jpg",
                          "donnees/radio/enregistrements/appel.wav"})
        EXPECT_TRUE(ch::fichier_est_chiffre(racine / f)) << f;
    EXPECT_EQ(tarvik::test::lire_texte(racine / "recus/._photo.jpg"), "ressource");

    // A second pass finds everything done.
    ASSERT_TRUE(lancer());
    attendre_entretien_donnees(*coffre);
    std::lock_guard v(coffre->mutex);
    EXPECT_FALSE(coffre->avertissement_radio);
    EXPECT_EQ(coffre->documents_deplaces, 0u);
}

TEST_F(Entretien, OnePassAtATimeAndNoneWhileHeldOff) {
    {
        std::lock_guard v(coffre->mutex);
        coffre->migration_en_cours = true;
    }
    EXPECT_FALSE(lancer()) << "a running pass is not doubled";
    {
        std::lock_guard v(coffre->mutex);
        coffre->migration_en_cours = false;
    }
    {
        PauseEntretien pause(*coffre);
        EXPECT_FALSE(lancer());
    }
    EXPECT_TRUE(lancer());
    attendre_entretien_donnees(*coffre);
    decharger_cle(*coffre, std::nullopt);
    EXPECT_FALSE(lancer()) << "never without the key";
}

// The exit waits for a running pass, whose thread would otherwise go on
// with objects the exit destroys, and no pass starts after it.
TEST_F(Entretien, TheExitWaitsForTheRunningPassAndStartsNoOther) {
    {
        std::lock_guard v(coffre->mutex);
        coffre->migration_en_cours = true;  // a pass at work
    }
    std::thread passe([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard v(coffre->mutex);
        EXPECT_TRUE(coffre->migration_suspendue) << "asked to stop at its next file";
        coffre->migration_en_cours = false;
        coffre->fin_migration.notify_all();
    });
    const auto debut = std::chrono::steady_clock::now();
    arreter_services(noyau->etats());
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(300));
    passe.join();
    EXPECT_FALSE(lancer());
}

TEST_F(Entretien, ARegistryPathOutsideTheDataFolderStopsTheFirstStage) {
    racine.ecrire("dehors.txt", "à laisser");
    racine.ecrire("donnees/import-personnel/registre.csv", "id,fichier\nperso-x,../dehors.txt\n");
    racine.ecrire("recus/photo.jpg", "jpeg");
    ASSERT_TRUE(lancer());
    attendre_entretien_donnees(*coffre);
    std::lock_guard v(coffre->mutex);
    EXPECT_EQ(coffre->avertissement_radio.value_or(""), "Documents personnels : chemin refusé dans le registre : ../dehors.txt");
    EXPECT_EQ(tarvik::test::lire_texte(racine / "dehors.txt"), "à laisser");
    EXPECT_TRUE(ch::fichier_est_chiffre(racine / "recus/photo.jpg")) << "the second stage still runs";
}

TEST_F(Entretien, AStartRemovesWhatAKilledImportLeft) {
    // A kill between the personal base's commit and the registry's write:
    // the base holds a document and the folder its encrypted copy, and no
    // registry row names either; a sound document beside it.
    const Cle32 cle = *coffre->copie_cle();
    {
        auto perso = bibliotheque::ouvrir_index_personnel(donnees, cle);
        perso.executer(
            "INSERT INTO documents (id, titre) VALUES ('perso-bail', 'Bail'), ('perso-coupe', 'Coupé');"
            "INSERT INTO passages (document_id, page, texte) VALUES ('perso-bail', 1, 'loyer de janvier'),"
            " ('perso-coupe', 1, 'loyer de février');"
            "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;");
    }
    bibliotheque::Source bail;
    bail.champs[0] = "perso-bail";
    bail.champs[1] = "Bail";
    bail.champs[11] = "import-personnel/perso-bail.txt";
    bibliotheque::ecrire_registre_personnel(donnees, {bail}, &cle);
    for (const char* copie : {"perso-bail.txt", "perso-coupe.pdf", "perso-coupe-2.txt"}) {
        const std::string_view octets = copie;
        ch::ecrire_fichier_protege(donnees / "import-personnel" / copie,
                                   {reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size()}, &cle);
    }

    demarrer();
    auto perso = bibliotheque::ouvrir_index_personnel(donnees, cle);
    EXPECT_EQ(ch::compter_lignes(perso, "SELECT count(*) FROM documents"), 1);
    EXPECT_EQ(ch::compter_lignes(perso, "SELECT count(*) FROM documents WHERE id = 'perso-bail'"), 1);
    EXPECT_EQ(ch::compter_lignes(perso, "SELECT count(*) FROM passages_fts WHERE passages_fts MATCH 'loyer'"), 1);
    EXPECT_TRUE(fs::exists(donnees / "import-personnel/perso-bail.txt"));
    EXPECT_FALSE(fs::exists(donnees / "import-personnel/perso-coupe.pdf"));
    EXPECT_FALSE(fs::exists(donnees / "import-personnel/perso-coupe-2.txt"));
    std::lock_guard v(coffre->mutex);
    EXPECT_FALSE(coffre->avertissement_radio) << *coffre->avertissement_radio;
}

}  // namespace
}  // namespace tarvik::app
