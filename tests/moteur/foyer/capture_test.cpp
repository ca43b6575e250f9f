#include "moteur/foyer/capture.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using namespace test;
using tarvik::test::DossierTemporaire;

std::int64_t horloge(base::Connexion& c) { return entier(c, "SELECT lamport FROM synchro_horloge"); }

TEST(CaptureFoyer, MemberInsertUpdateDeleteLeaveEntriesAndJournal) {
    auto c = ouvrir_base_foyer();
    const auto appareil = entier(c, "SELECT appareil FROM synchro_horloge");
    const auto depart = horloge(c);
    c.executer("INSERT INTO membres (prenom, categorie, allergies) VALUES ('Ana', 'adulte', 'arachide')");
    const auto uid = texte(c, "SELECT uid FROM synchro_lignes WHERE tab = 'membres' AND rid = 1");
    EXPECT_EQ(uid.size(), 32u);
    EXPECT_EQ(uid.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The member's change, then its journal row (itself synchronised): two ticks.
    EXPECT_EQ(entier(c, "SELECT lamport FROM synchro_lignes WHERE uid = '" + uid + "'"), depart + 1);
    EXPECT_EQ(horloge(c), depart + 2);
    EXPECT_EQ(entier(c, "SELECT appareil FROM synchro_lignes WHERE uid = '" + uid + "'"), appareil);
    EXPECT_EQ(lignes(c, "SELECT action, sujet_uid = '" + uid + "', avant IS NULL, json_extract(apres, '$.allergies'), "
                        "json_extract(apres, '$.traitements'), json_type(apres, '$.id') IS NULL FROM journal"),
              "ajout|1|1|1|0|1\n");

    // A personal column changed from one text to another: both sides read true.
    c.executer("UPDATE membres SET allergies = 'pollen' WHERE id = 1");
    EXPECT_EQ(lignes(c, "SELECT action, avant = apres FROM journal WHERE id = 2"), "modification|1\n");
    c.executer("UPDATE membres SET allergies = '' WHERE id = 1");
    EXPECT_EQ(lignes(c, "SELECT json_extract(avant, '$.allergies'), json_extract(apres, '$.allergies') FROM journal "
                        "WHERE id = 3"),
              "1|0\n");

    // An update that changes nothing: no entry, but a new stamp.
    const auto avant = horloge(c);
    c.executer("UPDATE membres SET prenom = prenom WHERE id = 1");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM journal"), 3);
    EXPECT_EQ(horloge(c), avant + 1);
    EXPECT_EQ(entier(c, "SELECT lamport FROM synchro_lignes WHERE uid = '" + uid + "'"), avant + 1);

    c.executer("DELETE FROM membres WHERE id = 1");
    EXPECT_EQ(lignes(c, "SELECT action, sujet_uid = '" + uid + "', apres IS NULL FROM journal WHERE id = 4"),
              "retrait|1|1\n");
    EXPECT_EQ(lignes(c, "SELECT rid IS NULL, lamport = (SELECT lamport FROM synchro_horloge) FROM synchro_lignes "
                        "WHERE uid = '" + uid + "'"),
              "1|1\n");

    // A random-uid row made again gets a new identity; the old one stays a tombstone.
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
    EXPECT_NE(texte(c, "SELECT uid FROM synchro_lignes WHERE tab = 'membres' AND rid IS NOT NULL"), uid);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_lignes WHERE tab = 'membres'"), 2);
}

TEST(CaptureFoyer, NaturalUidsAreTheSameOnTwoFilesAndSurviveRecreation) {
    auto a = ouvrir_base_foyer();
    auto b = ouvrir_base_foyer();
    for (auto* c : {&a, &b}) c->executer("INSERT INTO reglages VALUES ('territoire', 'fr')");
    const auto uid = texte(a, "SELECT uid FROM synchro_lignes WHERE tab = 'reglages'");
    EXPECT_EQ(uid, std::string("reglages\x1f") + "territoire");
    EXPECT_EQ(texte(b, "SELECT uid FROM synchro_lignes WHERE tab = 'reglages'"), uid);
    EXPECT_EQ(entier(a, "SELECT count(*) FROM journal"), 0);  // settings are not journaled

    a.executer("DELETE FROM reglages; INSERT INTO reglages VALUES ('territoire', 'us')");
    EXPECT_EQ(lignes(a, "SELECT uid, rid IS NOT NULL FROM synchro_lignes WHERE tab = 'reglages'"), uid + "|1\n");

    // A task with a catalogue key: table, key, the place's uid, the scenario.
    a.executer("INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');"
               "INSERT INTO taches (habitation_id, scenario, cle, texte) VALUES (1, 'coupure', 'lampes', 'x');"
               "INSERT INTO taches (habitation_id, scenario, texte) VALUES (1, 'coupure', 'à moi');");
    const auto lieu = texte(a, "SELECT uid FROM synchro_lignes WHERE tab = 'habitations'");
    EXPECT_EQ(texte(a, "SELECT uid FROM synchro_lignes WHERE tab = 'taches' AND rid = 1"),
              "taches\x1flampes\x1f" + lieu + "\x1f" + "coupure");
    EXPECT_EQ(texte(a, "SELECT length(uid) FROM synchro_lignes WHERE tab = 'taches' AND rid = 2"), "32");
    a.executer("INSERT INTO operation (id, scenario) VALUES (1, 'coupure')");
    EXPECT_EQ(texte(a, "SELECT uid FROM synchro_lignes WHERE tab = 'operation'"), "operation");
}

TEST(CaptureFoyer, SuspendedJournalStillStampsButWritesNoEntry) {
    auto c = ouvrir_base_foyer();
    suspendre_journal(c, true);
    c.executer("INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('eau', 'Bidon', 1, 'bidon')");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_lignes WHERE tab = 'stock_articles'"), 1);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM journal"), 0);
    suspendre_journal(c, false);
    c.executer("UPDATE stock_articles SET quantite = 2");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM journal"), 1);
}

TEST(CaptureFoyer, JournalIsAppendOnlyUnlessSuspended) {
    auto c = ouvrir_base_foyer();
    c.executer("INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('eau', 'Bidon', 1, 'bidon')");
    const std::string modifie = "Le journal du foyer ne se modifie pas.";
    const std::string efface = "Le journal du foyer ne s'efface pas.";
    struct Cas {
        const char* sql;
        std::string erreur;  // empty: accepted
    };
    const Cas cas[] = {
        {"UPDATE journal SET avant = '{}' WHERE id = 1", modifie},
        {"UPDATE journal SET rang = 1, empreinte = 'e1' WHERE id = 1", ""},  // the sealing
        {"UPDATE journal SET rang = 2 WHERE id = 1", modifie},               // sealed rows never change
        {"UPDATE journal SET empreinte = 'e2' WHERE id = 1", modifie},
        {"DELETE FROM journal WHERE id = 1", efface},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.sql);
        try {
            c.executer(k.sql);
            EXPECT_EQ(k.erreur, "");
        } catch (const Erreur& e) {
            EXPECT_EQ(e.what(), k.erreur);
        }
    }
    suspendre_journal(c, true);
    EXPECT_NO_THROW(c.executer("UPDATE journal SET avant = '{}'; DELETE FROM journal"));
}

TEST(CaptureFoyer, DuplicateNaturalKeyIsRefusedForUsersAndKeptForSync) {
    auto c = ouvrir_base_foyer();
    c.executer("INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');"
               "INSERT INTO objets (habitation_id, genre, origine) VALUES (1, 'poele', 'p1:poele')");
    const auto entrees = entier(c, "SELECT count(*) FROM synchro_lignes");
    try {
        c.executer("INSERT INTO objets (habitation_id, genre, origine) VALUES (1, 'poele', 'p1:poele')");
        FAIL() << "second row with one origin accepted";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Cet objet existe déjà : un autre objet porte la même origine.");
    }
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_lignes"), entrees);
    EXPECT_THROW(c.executer("INSERT INTO taches (habitation_id, scenario, cle, texte) VALUES (1, 's', 'k', 'a');"
                            "INSERT INTO taches (habitation_id, scenario, cle, texte) VALUES (1, 's', 'k', 'b')"),
                 Erreur);

    // Rows applied by the sync or a migration (journal suspended) are kept;
    // the second takes a random uid instead of failing on the log's key.
    suspendre_journal(c, true);
    c.executer("INSERT INTO objets (habitation_id, genre, origine) VALUES (1, 'poele', 'p1:poele')");
    EXPECT_EQ(lignes(c, "SELECT rid, length(uid) FROM synchro_lignes WHERE tab = 'objets' ORDER BY rid"),
              "1|15\n2|32\n");
}

TEST(CaptureFoyer, DuplicatesStoredBeforeTheRefusalAreBothRegistered) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    {
        auto c = fichier_prepare(chemin);
        c.executer("INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');"
                   "DROP TRIGGER synchro_objets_doublon; DROP TRIGGER synchro_objets_ajout;"
                   "INSERT INTO objets (habitation_id, genre, origine) VALUES (1, 'poele', 'o'), (1, 'poele', 'o'),"
                   " (1, 'lampe', NULL);");
    }
    auto c = fichier_prepare(chemin);
    EXPECT_EQ(lignes(c, "SELECT o.id, s.uid = 'objets' || char(31) || 'o', length(s.uid) FROM objets o JOIN "
                        "synchro_lignes s ON s.tab = 'objets' AND s.rid = o.id ORDER BY o.id"),
              "1|1|8\n2|0|32\n3|0|32\n");
}

TEST(CaptureFoyer, OldFileRowsAreBackfilledAndVanishedRowsTombstoned) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    {
        auto c = fichier_prepare(chemin);
        c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'), ('Léo', 'enfant');"
                   "INSERT INTO membres_photos VALUES (1, x'ffd8ff');");
        // Written as by a version without the capture.
        c.executer("DROP TRIGGER synchro_membres_retrait; DROP TRIGGER synchro_membres_avatars_ajout;"
                   "DELETE FROM membres WHERE id = 2; INSERT INTO membres_avatars VALUES (1, 'm', 'o')");
    }
    auto c = fichier_prepare(chemin);
    EXPECT_EQ(lignes(c, "SELECT tab, rid, length(uid) FROM synchro_lignes WHERE tab LIKE 'membres%' ORDER BY tab, rid"),
              "membres|∅|32\nmembres|1|32\nmembres_avatars|1|48\nmembres_photos|1|47\n");
    EXPECT_EQ(texte(c, "SELECT uid FROM synchro_lignes WHERE tab = 'membres_avatars'"),
              "membres_avatars\x1f" + texte(c, "SELECT uid FROM synchro_lignes WHERE tab = 'membres' AND rid = 1"));
}

// Triggers that are already right are kept; the others are brought back,
// and a refusal left on a table that no longer has one goes.
TEST(CaptureFoyer, AChangedOrStaleTriggerIsReplacedAtTheNextOpening) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    const auto triggers = [](base::Connexion& c) {
        return lignes(c, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
    };
    std::string attendus;
    {
        auto c = fichier_prepare(chemin);
        attendus = triggers(c);
        c.executer("DROP TRIGGER synchro_membres_modif;"
                   "CREATE TRIGGER synchro_membres_modif AFTER UPDATE ON membres BEGIN SELECT 1; END;"
                   "CREATE TRIGGER synchro_membres_doublon BEFORE INSERT ON membres BEGIN SELECT 1; END;"
                   "DROP TRIGGER journal_inalterable_retrait;");
    }
    auto c = fichier_prepare(chemin);
    EXPECT_EQ(triggers(c), attendus);
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'); UPDATE membres SET prenom = 'Anna'");
    EXPECT_EQ(lignes(c, "SELECT action FROM journal ORDER BY id"), "ajout\nmodification\n");
}

TEST(CaptureFoyer, SplicedNamesAreQuotedSoACraftedColumnStaysAName) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    const std::string piege = "x\"', 1); DROP TABLE reglages; --";
    {
        auto c = fichier_prepare(chemin);
        c.executer("ALTER TABLE plan_contacts ADD COLUMN " + identifiant_sql(piege) + " TEXT");
    }
    auto c = fichier_prepare(chemin);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM sqlite_master WHERE name = 'reglages'"), 1);
    c.preparer("INSERT INTO plan_contacts (nom, " + identifiant_sql(piege) + ") VALUES ('Zoé', ?1)")
        .lier(1, std::string_view("v"))
        .pas();
    auto r = c.preparer("SELECT value FROM journal, json_each(apres) WHERE sujet = 'plan_contacts' AND key = ?1");
    r.lier(1, piege);
    ASSERT_TRUE(r.pas());
    EXPECT_EQ(r.texte(0), "v");
    EXPECT_EQ(litteral_sql("l'eau"), "'l''eau'");
    EXPECT_EQ(identifiant_sql("a\"b"), "\"a\"\"b\"");
}

TEST(CaptureFoyer, TooWideTableFailsWithContextAndKeepsThePreviousCapture) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    auto c = fichier_prepare(chemin);
    for (int i = 0; i < 55; ++i) c.executer("ALTER TABLE carnet_de_bord ADD COLUMN c" + std::to_string(i) + " TEXT");
    const auto triggers = lignes(c, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
    try {
        installer_suivi_synchro(c);
        FAIL() << "a 64-column table was captured";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "suivi de la synchronisation du foyer: carnet_de_bord : trop de colonnes pour le journal (64)");
    }
    EXPECT_FALSE(c.en_transaction());
    EXPECT_EQ(lignes(c, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"), triggers);
}

TEST(CaptureFoyer, OnlyTheLastChangedPrincipalPlaceStaysPrincipal) {
    auto c = ouvrir_base_foyer();
    suspendre_journal(c, true);
    c.executer("INSERT INTO habitations (nom, role) VALUES ('A', 'principal'), ('B', 'principal'), ('C', 'repli');"
               "UPDATE habitations SET nom = 'A2' WHERE id = 1;");
    garder_une_habitation_principale(c);
    EXPECT_EQ(lignes(c, "SELECT nom, role FROM habitations ORDER BY id"), "A2|principal\nB|secondaire\nC|repli\n");
    EXPECT_EQ(compter_lignes_synchro(c), 3);
}

}  // namespace
}  // namespace tarvik::foyer
