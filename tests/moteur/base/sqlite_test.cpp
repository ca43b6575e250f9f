#include "moteur/base/sqlite.h"

#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"

namespace tarvik::base {
namespace {

TEST(Sqlite, LinkedLibraryIsSqlcipher4WithFts5) {
    auto db = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
    auto version = db.preparer("PRAGMA cipher_version");
    ASSERT_TRUE(version.pas()) << "not linked against SQLCipher";
    EXPECT_EQ(version.texte(0).substr(0, 2), "4.");
    EXPECT_NO_THROW(db.executer("CREATE VIRTUAL TABLE t USING fts5(x, tokenize = 'unicode61 remove_diacritics 2')"));
}

TEST(Sqlite, BoundValuesRoundTripAndStayData) {
    auto db = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
    db.executer("CREATE TABLE t (a, b, c, d)");
    const std::string hostile = "x'); DROP TABLE t; --";
    const std::vector<std::uint8_t> blob{0, 1, 2};
    db.preparer("INSERT INTO t VALUES (?1, ?2, ?3, ?4)").lier(1, std::int64_t{-5}).lier(2, hostile).lier(3, blob).lier_nul(4).pas();
    auto lu = db.preparer("SELECT a, b, c, d FROM t");
    ASSERT_TRUE(lu.pas());
    EXPECT_EQ(lu.entier(0), -5);
    EXPECT_EQ(lu.texte(1), hostile);
    EXPECT_EQ(lu.octets(2), blob);
    EXPECT_TRUE(lu.est_nul(3));
    EXPECT_FALSE(lu.pas());
}

// A secret bound without a copy: what SQLite reads is the caller's buffer,
// so wiping that buffer leaves no copy of the secret with SQLite.
TEST(Sqlite, TextBoundWithoutACopyIsReadFromTheCallersBuffer) {
    auto db = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
    std::string secret = "x'00112233'";
    auto lu = db.preparer("SELECT ?1");
    lu.lier_sans_copie(1, secret);
    secret.replace(0, secret.size(), secret.size(), '0');
    ASSERT_TRUE(lu.pas());
    EXPECT_EQ(lu.texte(0), std::string(11, '0'));
}

TEST(Sqlite, FailuresCarryTheDatabaseText) {
    test::DossierTemporaire d;
    try {
        Connexion::ouvrir(d / "absent.sqlite", Connexion::Acces::lecture_seule);
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ouverture de " + (d / "absent.sqlite").string(), 0), 0u) << e.what();
    }
    auto db = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
    EXPECT_THROW(db.preparer("SELECT * FROM absente"), Erreur);
}

}  // namespace
// The row-change counts behind the kept facts: every row counted, the
// emptying DELETE of a table without triggers too; a rollback never takes
// a count back; a DROP still drops.
TEST(Sqlite, RowChangesAreCountedPerTableAndNeverGoBack) {
    auto c = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
    c.executer("CREATE TABLE a (x); CREATE TABLE b (y); INSERT INTO a VALUES (1), (2), (3); INSERT INTO b VALUES (1);");
    EXPECT_EQ(c.modifications("a"), 3u);
    EXPECT_EQ(c.modifications("b"), 1u);
    c.executer("UPDATE a SET x = x WHERE x = 2");
    EXPECT_EQ(c.modifications("a"), 4u);
    c.executer("DELETE FROM a");
    EXPECT_EQ(c.modifications("a"), 7u);
    const std::string_view sauf[] = {"a"};
    EXPECT_EQ(c.modifications_sauf(sauf), 1u);
    c.executer("BEGIN; INSERT INTO b VALUES (2); ROLLBACK;");
    EXPECT_EQ(c.modifications("b"), 2u);
    const auto schema = c.version_schema();
    c.executer("DROP TABLE b");
    EXPECT_NE(c.version_schema(), schema);
    auto n = c.preparer("SELECT count(*) FROM sqlite_schema WHERE name = 'b'");
    n.pas();
    EXPECT_EQ(n.entier(0), 0);
    c.memoire<int>() = 5;
    c.oublier_memoires();
    EXPECT_EQ(c.memoire<int>(), 0);
}

}  // namespace tarvik::base
