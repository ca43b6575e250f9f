#include "app/coffre/foyer_coffre.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/plateforme/trousseau_memoire.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/foyer/ouverture.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

namespace ch = tarvik::chiffrement;

class FoyerCoffre : public ::testing::Test {
protected:
    FoyerCoffre() {
        Cle32 c;
        // The bytes run from 0x40 to 0x5F, so the key is the same on each run and no two of its
        // bytes are equal.
        for (int i = 0; i < 32; ++i) c.data()[i] = static_cast<std::uint8_t>(0x40 + i);
        installer_cle(coffre, c, ModeProtection::trousseau);
    }
    fs::path base() const { return d / "foyer/foyer.sqlite"; }
    std::int64_t membres_dans(base::Connexion& c) {
        auto r = c.preparer("SELECT count(*) FROM membres");
        r.pas();
        return r.entier(0);
    }
    // A plain household database, as an older build left it.
    void base_en_clair() {
        std::filesystem::create_directories(d / "foyer");
        auto c = base::Connexion::ouvrir(base(), base::Connexion::Acces::lecture_ecriture_creation);
        foyer::preparer_base_foyer(c);
        c.executer("INSERT INTO membres (prenom, annee_naissance, categorie) VALUES ('Camille', 1984, 'adulte')");
    }

    // Declared before coffre, whose initialiser reads d; members are built in declaration order,
    // so swapping the two would read an unbuilt folder.
    tarvik::test::DossierTemporaire d;
    Coffre coffre{d.chemin(), d / "foyer/foyer.sqlite", std::make_shared<TrousseauMemoire>()};
};

TEST_F(FoyerCoffre, APlainDatabaseIsConvertedOnceAndTheSqlcipherShellReadsItWithTheKey) {
    base_en_clair();
    FoyerOuvert o = ouvrir_foyer_coffre(coffre);
    ASSERT_FALSE(o.provisoire) << coffre.erreur.value_or("");
    EXPECT_EQ(membres_dans(o.connexion), 1);
    EXPECT_EQ(ch::etat_fichier_base(base()), ch::EtatFichierBase::Chiffree);
    // .clair is the plain file moved aside and .chiffrement the encrypted copy being written, with
    // its SQLite journal. A .clair left behind would keep the names readable on disk.
    for (const char* reste : {".clair", ".chiffrement", ".chiffrement-journal"})
        EXPECT_FALSE(std::filesystem::exists(base().string() + reste)) << reste;

    tarvik::test::exiger_sqlcipher();
    const std::string cle_texte = ch::cle_sqlcipher_hex(*coffre.copie_cle());
    auto shell = [&](const std::string& cle) {
        const std::string sql = "PRAGMA key = \"" + cle + "\"; SELECT prenom FROM membres; PRAGMA user_version;";
        return tarvik::test::lancer(std::string(tarvik::test::shell_sqlcipher) + " " +
                                    tarvik::test::guillemets(base().string()) + " " + tarvik::test::guillemets(sql) +
                                    " 2>&1");
    };
    const auto lu = shell(cle_texte);
    EXPECT_NE(lu.texte.find("Camille"), std::string::npos) << lu.texte;
    std::string autre = cle_texte;
    // Takes 'B' when the character is already 'A', so the altered text cannot equal the right one.
    autre[3] = autre[3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(shell(autre).texte.find("Camille"), std::string::npos) << "a wrong key reads nothing";

    // A second opening changes nothing and finds the rows.
    FoyerOuvert encore = ouvrir_foyer_coffre(coffre);
    EXPECT_EQ(membres_dans(encore.connexion), 1);
}

// Another program writing for a moment is waited for, not taken for a wrong
// key or a damaged file.
TEST_F(FoyerCoffre, AHouseholdDatabaseBusyForAMomentIsWaitedFor) {
    {
        // No plain file was laid down here, so this opening is what creates the encrypted database
        // that the second connection then locks.
        FoyerOuvert o = ouvrir_foyer_coffre(coffre);
        ASSERT_FALSE(o.provisoire) << coffre.erreur.value_or("");
    }
    auto autre = ch::ouvrir_base_chiffree(base(), *coffre.copie_cle());
    // The row stays uncommitted while the lock is held, so the count of 1 at the end shows that
    // the read came after the COMMIT.
    autre.executer("BEGIN EXCLUSIVE; INSERT INTO membres (prenom, categorie) VALUES ('Camille', 'adulte');");
    std::thread ecrivain([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        autre.executer("COMMIT;");
    });
    FoyerOuvert o = ouvrir_foyer_coffre(coffre);
    // Joined before the ASSERT, which returns from the test on failure: destroying a thread still
    // joinable would end the whole process.
    ecrivain.join();
    ASSERT_FALSE(o.provisoire) << coffre.erreur.value_or("");
    EXPECT_EQ(membres_dans(o.connexion), 1);
}

TEST_F(FoyerCoffre, AnInterruptedConversionIsCompletedOrRedone) {
    // Stopped between the two renames, the encrypted copy complete.
    base_en_clair();
    {
        auto plain = base::Connexion::ouvrir(base(), base::Connexion::Acces::lecture_ecriture_creation);
        ch::copier_base_chiffree(plain, base().string() + ".chiffrement", *coffre.copie_cle());
    }
    // Nothing is left at base() itself: the rows now sit in .clair and, encrypted, in
    // .chiffrement.
    std::filesystem::rename(base(), base().string() + ".clair");
    FoyerOuvert o = ouvrir_foyer_coffre(coffre);
    ASSERT_FALSE(o.provisoire) << coffre.erreur.value_or("");
    EXPECT_EQ(membres_dans(o.connexion), 1);
    EXPECT_FALSE(std::filesystem::exists(base().string() + ".clair"));

    // Stopped with only the plain file moved aside and a half copy: the plain file comes back.
    tarvik::test::DossierTemporaire d2;
    Coffre c2{d2.chemin(), d2 / "foyer/foyer.sqlite", std::make_shared<TrousseauMemoire>()};
    // Same key as the first Coffre, on a separate folder, so nothing from the first half can help
    // the second.
    installer_cle(c2, *coffre.copie_cle(), ModeProtection::trousseau);
    std::filesystem::create_directories(d2 / "foyer");
    {
        auto c = base::Connexion::ouvrir(d2 / "foyer/foyer.sqlite.clair", base::Connexion::Acces::lecture_ecriture_creation);
        foyer::preparer_base_foyer(c);
        c.executer("INSERT INTO membres (prenom, annee_naissance, categorie) VALUES ('Louis', 2015, 'enfant')");
    }
    // Plain text, not a database, so the one row counted below can come from the .clair file
    // alone.
    d2.ecrire("foyer/foyer.sqlite.chiffrement", "copie tronquée");
    FoyerOuvert o2 = ouvrir_foyer_coffre(c2);
    ASSERT_FALSE(o2.provisoire) << c2.erreur.value_or("");
    EXPECT_EQ(membres_dans(o2.connexion), 1);
}

TEST_F(FoyerCoffre, WithoutAKeyOrWithTwoPlainFilesTheStandInServes) {
    base_en_clair();
    // Two plain files under both names: choosing one could drop rows held by the other, so the
    // opening reports the conflict and converts neither.
    std::filesystem::copy_file(base(), base().string() + ".clair");
    FoyerOuvert o = ouvrir_foyer_coffre(coffre);
    EXPECT_TRUE(o.provisoire);
    EXPECT_NE(coffre.erreur.value_or("").find("sont tous deux en clair"), std::string::npos) << coffre.erreur.value_or("");
    EXPECT_EQ(ch::etat_fichier_base(base()), ch::EtatFichierBase::EnClair) << "both files stay as they were";

    Coffre sans_cle{d.chemin(), base(), std::make_shared<TrousseauMemoire>()};
    FoyerOuvert vide = ouvrir_foyer_coffre(sans_cle);
    EXPECT_TRUE(vide.provisoire);
    EXPECT_EQ(membres_dans(vide.connexion), 0);
    EXPECT_FALSE(sans_cle.erreur);
}

}  // namespace
}  // namespace tarvik::app
