// The row log and its capture triggers as the merge relies on them, on a
// keyed household file.
#include <gtest/gtest.h>

#include "moteur/foyer/capture.h"
#include "moteur/foyer/schema.h"
#include "tests/moteur/synchro_foyer/aide_synchro.h"

namespace tarvik::synchro_foyer {
namespace {

using namespace test;
using foyer::test::entier;
using foyer::test::lignes;

// Separator inside natural uids, as in the table name, this byte, then the key. It stands apart
// from the text around it because a C++ hex escape also takes any hex digits that follow it.
const std::string US = "\x1f";
const std::string ajout_article = "INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('eau', 'x', 1, 'l');";
const std::string ajout_membre = "INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte');";

// Each case runs its SQL on a new household and compares one query's result as text, with cells
// split by a bar and a newline after each row. A column that varies from run to run, such as a
// random uid, is reduced to a length, a count or a comparison.
TEST(CaptureSynchro, EveryChangeIsLoggedAndStampedAsTheMergeExpects) {
    struct Cas {
        const char* nom;
        std::string sql, requete, attendu;
    };
    // The 55 added columns bring carnet_de_bord to 64, the number in the refusal message, so the
    // table has 9 of its own. A column added to its schema changes that total, and this loop must
    // then follow.
    std::string colonnes;
    for (int i = 0; i < 55; ++i) colonnes += "ALTER TABLE carnet_de_bord ADD COLUMN c" + std::to_string(i) + " TEXT;";
    const Cas cas[] = {
        {"a natural key deleted and inserted again keeps one live entry under its uid",
         "INSERT INTO reglages VALUES ('k', 'a'); DELETE FROM reglages; INSERT INTO reglages VALUES ('k', 'b')",
         "SELECT uid, rid IS NOT NULL FROM synchro_lignes WHERE tab = 'reglages'", "reglages" + US + "k|1\n"},
        {"a random-uid row made again takes a new uid, the old one stays a tombstone",
         ajout_article + "DELETE FROM stock_articles;" + ajout_article,
         "SELECT count(*), count(rid), count(DISTINCT uid) FROM synchro_lignes WHERE tab = 'stock_articles'", "2|1|2\n"},
        {"an update that changes nothing journals nothing and still restamps the row",
         ajout_membre + "UPDATE membres SET prenom = prenom",
         "SELECT (SELECT count(*) FROM journal), lamport = (SELECT lamport FROM synchro_horloge) FROM synchro_lignes "
         "WHERE tab = 'membres'",
         "1|1\n"},
        {"a task with a key gets a natural uid, one without a random uid",
         "INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');"
         "INSERT INTO taches (habitation_id, scenario, cle, texte) VALUES (1, 's', 'k', 't'), (1, 's', NULL, 'u')",
         "SELECT CASE WHEN t.cle IS NULL THEN length(s.uid) ELSE replace(s.uid, (SELECT uid FROM synchro_lignes WHERE "
         "tab = 'habitations'), 'H') END FROM taches t JOIN synchro_lignes s ON s.tab = 'taches' AND s.rid = t.id "
         "ORDER BY t.id",
         "taches" + US + "k" + US + "H" + US + "s\n32\n"},
        {"deleting a member journals its removal under its uid, then buries the entry", ajout_membre + "DELETE FROM membres",
         "SELECT j.action, j.sujet_uid = s.uid, s.rid IS NULL FROM journal j, synchro_lignes s WHERE s.tab = "
         "'membres' AND j.action = 'retrait'",
         "retrait|1|1\n"},
        {"while the journal is suspended changes are logged and stamped but not journaled",
         "UPDATE journal_etat SET suspendu = 1;" + ajout_article + "UPDATE journal_etat SET suspendu = 0",
         "SELECT (SELECT count(*) FROM journal), count(*), lamport = (SELECT lamport FROM synchro_horloge) FROM "
         "synchro_lignes WHERE tab = 'stock_articles'",
         "0|1|1\n"},
        {"a table of 64 columns is refused and the capture stays as it was", colonnes,
         "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'synchro_carnet_de_bord_%'", "3\n"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        // A new file for each case keeps row numbers starting at 1 and the counts free of what
        // earlier cases wrote.
        Appareil a;
        a.c().executer(k.sql);
        // Only the wide-table case installs the capture again; it is recognised by its SQL text,
        // which no other case shares.
        if (k.sql == colonnes) {
            try {
                foyer::installer_suivi_synchro(a.c());
                // Without this line the case would pass silently if the installation stopped
                // throwing.
                ADD_FAILURE() << "a 64-column table was captured";
            } catch (const Erreur& e) {
                EXPECT_STREQ(e.what(), "suivi de la synchronisation du foyer: carnet_de_bord : trop de colonnes pour "
                                       "le journal (64)");
            }
        }
        // For the wide table this runs after the refusal: the three triggers set up at the first
        // opening must still be there.
        EXPECT_EQ(lignes(a.c(), k.requete), k.attendu);
    }
}

TEST(CaptureSynchro, OpeningAgainKeepsEveryEntryAndMovesTheClockOnceATable) {
    Appareil a;
    // Leaves a live random-uid row, a live natural-key row and a tombstone, so the comparison
    // after reopening covers each kind of entry.
    a.c().executer(ajout_membre + ajout_article + "INSERT INTO reglages VALUES ('k', 'a'); DELETE FROM stock_articles;");
    const std::string journal = "SELECT uid, tab, rid, lamport, appareil FROM synchro_lignes ORDER BY uid";
    const auto avant = lignes(a.c(), journal);
    // Read before the file is closed, as the base from which each later opening is counted.
    const auto horloge = entier(a.c(), "SELECT lamport FROM synchro_horloge");
    std::int64_t tables = 0;
    // Counts the synchronised tables that really exist in the file, since the clock is expected to
    // move once for each of them at every opening. With 3 tables and a clock at 10, the two
    // openings would give 13 and 16.
    for (const auto& t : foyer::schema::tables_synchro())
        tables += entier(a.c(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" +
                                    std::string(t.nom) + "'");
    // Putting an in-memory base in its place releases the household file before it is opened
    // again.
    a.etat.installer(base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation));
    for (int fois = 1; fois <= 2; ++fois) {
        auto c = ouvrir_appareil(a.chemin);
        // The comparison includes the stamps, so the clock may move on while no entry is
        // restamped.
        EXPECT_EQ(lignes(c, journal), avant);
        EXPECT_EQ(entier(c, "SELECT lamport FROM synchro_horloge"), horloge + fois * tables);
    }
}

}  // namespace
}  // namespace tarvik::synchro_foyer
