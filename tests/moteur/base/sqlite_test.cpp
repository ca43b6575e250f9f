#include "moteur/base/sqlite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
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

// A broken file's schema is quoted in SQLite's text as it stands: the
// sentence made of it is still valid UTF-8, on one line.
TEST(Sqlite, AHostileSchemaQuotedInTheFailureIsOneLineOfUtf8) {
    test::DossierTemporaire d;
    {
        auto db = Connexion::ouvrir(d / "b.sqlite", Connexion::Acces::lecture_ecriture_creation);
        db.executer("CREATE TABLE t (x); PRAGMA writable_schema = ON;"
                    "UPDATE sqlite_master SET sql = CAST(X'43524541544520FFFE205441424C45207420287829' AS TEXT) WHERE name = 't';");
    }
    auto db = Connexion::ouvrir(d / "b.sqlite", Connexion::Acces::lecture_seule);
    try {
        db.preparer("SELECT x FROM t");
        FAIL();
    } catch (const Erreur& e) {
        const std::string texte = e.what();
        EXPECT_NE(texte.find("malformed database schema"), std::string::npos) << texte;
        EXPECT_TRUE(est_utf8_valide(texte)) << texte;
        EXPECT_EQ(texte.find('\n'), std::string::npos) << texte;
    }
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

// The followed tables' changed rows: listed from the first follow on, in
// order with repeats, a rolled-back change kept; a table not followed not at
// all; past the bound, only what came after it is known.
TEST(Sqlite, ChangedRowsOfTheFollowedTableAreListedUntilTheBound) {
    auto c = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
    c.executer("CREATE TABLE a (x); CREATE TABLE b (y); INSERT INTO a VALUES (1), (2);");
    EXPECT_EQ(c.lignes_modifiees("a", 0), std::nullopt);
    c.suivre_lignes("a");
    const auto debut = c.modifications("a");
    c.executer("UPDATE a SET x = 5 WHERE rowid = 2; INSERT INTO a VALUES (3); INSERT INTO b VALUES (1);"
               "BEGIN; UPDATE a SET x = 0 WHERE rowid = 1; ROLLBACK; DELETE FROM a WHERE rowid = 2;");
    EXPECT_EQ(c.lignes_modifiees("a", debut), (std::vector<std::int64_t>{2, 3, 1, 2}));
    EXPECT_EQ(c.lignes_modifiees("a", debut + 2), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(c.lignes_modifiees("a", debut - 1), std::nullopt);  // before the follow
    EXPECT_EQ(c.lignes_modifiees("b", 0), std::nullopt);
    c.suivre_lignes("a");  // following again loses nothing
    EXPECT_EQ(c.lignes_modifiees("a", debut)->size(), 4u);
    // Nor following another table: each keeps its own list.
    c.suivre_lignes("b");
    const auto debut_b = c.modifications("b");
    c.executer("INSERT INTO b VALUES (2); UPDATE a SET x = 6 WHERE rowid = 3;");
    EXPECT_EQ(c.lignes_modifiees("a", debut), (std::vector<std::int64_t>{2, 3, 1, 2, 3}));
    EXPECT_EQ(c.lignes_modifiees("b", debut_b), (std::vector<std::int64_t>{2}));

    c.executer("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
               " INSERT INTO a SELECT i FROM n");
    const auto fin = c.modifications("a");
    EXPECT_EQ(c.lignes_modifiees("a", debut), std::nullopt);
    const auto depuis_peu = c.lignes_modifiees("a", fin - 3);
    ASSERT_TRUE(depuis_peu.has_value());
    EXPECT_EQ(depuis_peu->size(), 3u);
    EXPECT_EQ(c.lignes_modifiees("a", fin), std::vector<std::int64_t>{});
}

namespace {

Connexion ouvrir_fichier(const fs::path& chemin) {
    return Connexion::ouvrir(chemin, Connexion::Acces::lecture_ecriture_creation);
}

// Kept statements: two Requete of one text alive at once never share one,
// even after a move; a statement taken again carries nothing of its last
// use (no value bound, no row, not the clock that 'now' read).
TEST(Sqlite, KeptStatementsAreNeverSharedAndComeBackClean) {
    auto db = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
    db.executer("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3);");
    constexpr std::string_view depuis = "SELECT x FROM t WHERE x >= ?1 ORDER BY x";
    {
        auto a = db.preparer(depuis);
        Requete b = std::move(a);
        b.lier(1, std::int64_t{2}).pas();
    }
    auto a = db.preparer(depuis);
    auto b = db.preparer(depuis);
    a.lier(1, std::int64_t{1});
    b.lier(1, std::int64_t{3});
    ASSERT_TRUE(a.pas());
    ASSERT_TRUE(b.pas());
    EXPECT_EQ(a.entier(0), 1);
    EXPECT_EQ(b.entier(0), 3);
    ASSERT_TRUE(a.pas());
    EXPECT_EQ(a.entier(0), 2);
    EXPECT_FALSE(b.pas());

    constexpr std::string_view tous = "SELECT x, ?1 FROM t ORDER BY x";
    {
        auto r = db.preparer(tous);
        r.lier(1, std::string_view("reste"));
        ASSERT_TRUE(r.pas());
    }
    auto r = db.preparer(tous);
    ASSERT_TRUE(r.pas());
    EXPECT_EQ(r.entier(0), 1);
    EXPECT_TRUE(r.est_nul(1));

    const auto maintenant_ms = [&] {
        auto h = db.preparer("SELECT (julianday('now') - 2440587.5) * 86400000.0");
        h.pas();
        return h.reel(0);
    };
    const double avant = maintenant_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(maintenant_ms() - avant, 20.0);
}

int descripteurs_vers(const fs::path& fichier) {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(e.path(), ec) == fichier) ++n;
    }
    return n;
}

// A statement left unfinalized keeps a closed connection's file open.
TEST(Sqlite, ClosingFinalizesKeptStatementsAndTheLastLiveOne) {
    test::DossierTemporaire d;
    const fs::path chemin = fs::canonical(d.chemin()) / "b.sqlite";
    {
        auto db = ouvrir_fichier(chemin);
        db.executer("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
        db.preparer("SELECT x FROM t").pas();
        ASSERT_EQ(descripteurs_vers(chemin), 1);
    }
    EXPECT_EQ(descripteurs_vers(chemin), 0);

    std::optional<Requete> survivante;
    {
        auto db = ouvrir_fichier(chemin);
        db.preparer("SELECT x FROM t").pas();
        survivante.emplace(db.preparer("SELECT x FROM t"));
    }
    ASSERT_TRUE(survivante->pas());
    EXPECT_EQ(survivante->entier(0), 1);
    survivante.reset();
    EXPECT_EQ(descripteurs_vers(chemin), 0);
}

// A statement left in the middle of its rows holds no read once its
// Requete ended: another connection writes and checkpoints at once.
TEST(Sqlite, AKeptStatementBlocksNoWriterNorCheckpoint) {
    for (const std::string journal : {"DELETE", "WAL"}) {
        test::DossierTemporaire d;
        auto lecteur = ouvrir_fichier(d / "b.sqlite");
        lecteur.executer("PRAGMA journal_mode = " + journal + "; CREATE TABLE t (x); INSERT INTO t VALUES (1), (2)");
        {
            auto r = lecteur.preparer("SELECT x FROM t");
            ASSERT_TRUE(r.pas());
        }
        auto ecrivain = ouvrir_fichier(d / "b.sqlite");
        ecrivain.attente_occupee(0);
        EXPECT_NO_THROW(ecrivain.executer("INSERT INTO t VALUES (3)")) << journal;
        auto point = ecrivain.preparer("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(point.pas());
        EXPECT_EQ(point.entier(0), 0) << journal << ": checkpoint blocked";
    }
}

// A transaction that reads before it writes, while another connection
// holds the write lock, waits for it (the busy timeout) instead of failing
// with "database is locked" at its first write; nested ones still nest.
TEST(Sqlite, ATransactionWaitsForAnotherWriterWhateverItReadsFirst) {
    test::DossierTemporaire d;
    auto autre = ouvrir_fichier(d / "b.sqlite");
    autre.executer("CREATE TABLE t (x); BEGIN IMMEDIATE; INSERT INTO t VALUES (1)");
    std::thread fin([&autre] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        autre.executer("COMMIT");
    });
    auto c = ouvrir_fichier(d / "b.sqlite");
    c.attente_occupee(10000);
    try {
        Transaction transaction(c);
        c.preparer("SELECT count(*) FROM t").pas();
        {
            Transaction interieure(c);
            c.executer("INSERT INTO t VALUES (2)");
            interieure.valider();
        }
        {
            Transaction abandonnee(c);
            c.executer("INSERT INTO t VALUES (3)");
        }
        transaction.valider();
    } catch (const Erreur& e) {
        ADD_FAILURE() << e.what();
    }
    fin.join();
    auto r = c.preparer("SELECT group_concat(x) FROM t");
    ASSERT_TRUE(r.pas());
    EXPECT_EQ(r.texte(0), "1,2");
}

// ATTACH and DETACH expire kept statements: the same text reads the base
// attached under that name now.
TEST(Sqlite, KeptStatementsReadTheBaseAttachedNow) {
    test::DossierTemporaire d;
    for (const std::string nom : {"a", "b"}) {
        auto base = ouvrir_fichier(d / (nom + ".sqlite"));
        base.executer("CREATE TABLE t (x)");
        base.preparer("INSERT INTO t VALUES (?1)").lier(1, nom).pas();
    }
    auto db = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
    for (const std::string nom : {"a", "b"}) {
        db.preparer("ATTACH DATABASE ?1 AS autre").lier(1, (d / (nom + ".sqlite")).string()).pas();
        {
            auto r = db.preparer("SELECT x FROM autre.t");
            ASSERT_TRUE(r.pas());
            EXPECT_EQ(r.texte(0), nom);
        }
        db.executer("DETACH DATABASE autre");
    }
}

}  // namespace
}  // namespace tarvik::base
