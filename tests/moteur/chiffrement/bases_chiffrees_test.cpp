#include "moteur/chiffrement/bases_chiffrees.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::chiffrement {
namespace {

using base::Connexion;
using test::DossierTemporaire;

const std::string cle_incorrecte = "Clé incorrecte, ou base non chiffrée ou endommagée.";

Cle32 cle_numero(std::uint8_t n) {
    Cle32 c;
    for (std::size_t i = 0; i < 32; ++i) c.data()[i] = static_cast<std::uint8_t>(n ^ (i * 7));
    return c;
}

using tarvik::test::message_de;

std::int64_t nombre(Connexion& db, const char* sql) { return compter_lignes(db, sql); }

// A small household-like database with a table whose name holds a quote.
void remplir(Connexion& db) {
    db.executer(
        "CREATE TABLE membres (id INTEGER PRIMARY KEY, nom TEXT);"
        "CREATE TABLE \"notes \"\"privées\"\"\" (texte TEXT);"
        "CREATE TABLE vide (x);"
        "PRAGMA user_version = 1;");
    auto ins = db.preparer("INSERT INTO membres (nom) VALUES (?1)");
    for (const char* nom : {"Anne", "Basile", "Chloé"}) {
        ins.lier(1, std::string_view(nom)).pas();
        ins.reinitialiser();
    }
    db.preparer("INSERT INTO \"notes \"\"privées\"\"\" VALUES (?1)").lier(1, std::string_view("code du portail")).pas();
}

TEST(CleSqlcipherHex, RawKeyTextOf67UpperCaseCharacters) {
    const std::string a = cle_sqlcipher_hex(cle_numero(1));
    EXPECT_EQ(a, cle_sqlcipher_hex(cle_numero(1)));
    EXPECT_NE(a, cle_sqlcipher_hex(cle_numero(2)));
    ASSERT_EQ(a.size(), 67u);
    EXPECT_EQ(a.substr(0, 2), "x'");
    EXPECT_EQ(a.back(), '\'');
    for (char c : a.substr(2, 64)) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c)) << a;
}

TEST(OuvrirBaseChiffree, CreatesAnEncryptedDatabaseAndProvesTheKey) {
    DossierTemporaire dossier;
    const fs::path chemin = dossier / "foyer/sous/foyer.sqlite";
    const Cle32 cle = cle_numero(3);
    {
        auto db = ouvrir_base_chiffree(chemin, cle);
        EXPECT_EQ(etat_fichier_base(chemin), EtatFichierBase::EnClair) << "nothing written yet";
        remplir(db);
    }
    EXPECT_EQ(etat_fichier_base(chemin), EtatFichierBase::Chiffree);
    {
        auto db = ouvrir_base_chiffree(chemin, cle);
        EXPECT_EQ(nombre(db, "SELECT count(*) FROM membres"), 3);
    }
    const Octets avant = lire_fichier(chemin);
    EXPECT_EQ(message_de([&] { ouvrir_base_chiffree(chemin, cle_numero(4)); }), cle_incorrecte);
    EXPECT_EQ(lire_fichier(chemin), avant);
}

// A second program in the middle of a write holds the file's lock: that is
// no reason to tell the user that their key is wrong.
TEST(OuvrirBaseChiffree, ADatabaseBusyElsewhereIsNotAWrongKey) {
    DossierTemporaire dossier;
    const fs::path chemin = dossier / "foyer.sqlite";
    const Cle32 cle = cle_numero(3);
    auto autre = ouvrir_base_chiffree(chemin, cle);
    remplir(autre);
    autre.executer("BEGIN EXCLUSIVE; INSERT INTO membres (nom) VALUES ('Denis');");
    const std::string refus = message_de([&] { ouvrir_base_chiffree(chemin, cle); });
    EXPECT_NE(refus, cle_incorrecte);
    EXPECT_NE(refus.find("occupée"), std::string::npos) << refus;
    autre.executer("COMMIT;");
    auto db = ouvrir_base_chiffree(chemin, cle);
    EXPECT_EQ(nombre(db, "SELECT count(*) FROM membres"), 4);
}

mode_t mode_de(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
    return info.st_mode & 0777;
}

// The content is encrypted, yet no other user may even copy it: the folders
// made for it are 0700, the database, its journal and its copies 0600,
// whatever the umask lets through.
TEST(OuvrirBaseChiffree, DatabaseFilesAndTheirFoldersAreTheUsersAlone) {
    DossierTemporaire dossier;
    const mode_t ancien = ::umask(022);
    const Cle32 cle = cle_numero(3);
    const fs::path chemin = dossier / "donnees/foyer/foyer.sqlite";
    {
        auto db = ouvrir_base_chiffree(chemin, cle);
        db.executer("BEGIN; CREATE TABLE t (x);");
        ASSERT_TRUE(fs::exists(chemin.string() + "-journal"));
        EXPECT_EQ(mode_de(chemin.string() + "-journal"), 0600u);
        db.executer("COMMIT;");
        remplir(db);
        copier_base_chiffree(db, dossier / "exports/copie.sqlite", cle_numero(4));
    }
    dossier.ecrire("ancienne.sqlite", "");
    ::chmod((dossier / "ancienne.sqlite").c_str(), 0644);
    ouvrir_base_chiffree(dossier / "ancienne.sqlite", cle);
    ::umask(ancien);
    EXPECT_EQ(mode_de(dossier / "donnees"), 0700u);
    EXPECT_EQ(mode_de(dossier / "donnees/foyer"), 0700u);
    EXPECT_EQ(mode_de(chemin), 0600u);
    EXPECT_EQ(mode_de(dossier / "exports/copie.sqlite"), 0600u);
    EXPECT_EQ(mode_de(dossier / "ancienne.sqlite"), 0600u) << "a file an older version left open is closed";
}

TEST(OuvrirBaseChiffree, APlainDatabaseIsRefusedAndLeftUntouched) {
    DossierTemporaire dossier;
    const fs::path chemin = dossier / "clair.sqlite";
    {
        auto db = Connexion::ouvrir(chemin, Connexion::Acces::lecture_ecriture_creation);
        db.executer("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    }
    EXPECT_EQ(etat_fichier_base(chemin), EtatFichierBase::EnClair);
    const Octets avant = lire_fichier(chemin);
    EXPECT_EQ(message_de([&] { ouvrir_base_chiffree(chemin, cle_numero(5)); }), cle_incorrecte);
    EXPECT_EQ(lire_fichier(chemin), avant);

    // A folder where the file should be cannot be opened: the path is named.
    fs::create_directories(dossier / "dossier.sqlite/x");
    EXPECT_EQ(message_de([&] { ouvrir_base_chiffree(dossier / "dossier.sqlite", cle_numero(5)); })
                  .rfind("ouverture de " + (dossier / "dossier.sqlite").string(), 0),
              0u);
}

TEST(EtatFichierBase, TellsAbsentPlainAndEncryptedFromTheFirstBytes) {
    DossierTemporaire dossier;
    struct Cas {
        const char* nom;
        std::string contenu;
        EtatFichierBase attendu;
    };
    const Cas cas[] = {
        {"vide", "", EtatFichierBase::EnClair},
        {"entete", std::string("SQLite format 3\0suite", 21), EtatFichierBase::EnClair},
        {"dix", "0123456789", EtatFichierBase::Chiffree},
        {"presque", "SQLite format 3x", EtatFichierBase::Chiffree},
        {"quinze", "SQLite format 3", EtatFichierBase::Chiffree},
    };
    for (const auto& c : cas) EXPECT_EQ(etat_fichier_base(dossier.ecrire(c.nom, c.contenu)), c.attendu) << c.nom;
    EXPECT_EQ(etat_fichier_base(dossier / "absent"), EtatFichierBase::Absente);
}

TEST(CopierBaseChiffree, TheCopyHoldsEveryTableRowAndVersionUnderItsOwnKey) {
    DossierTemporaire dossier;
    const Cle32 maitre = cle_numero(6), transport = cle_numero(7);
    auto source = ouvrir_base_chiffree(dossier / "foyer.sqlite", maitre);
    remplir(source);
    const fs::path copie = dossier / "copie.sqlite";
    dossier.ecrire("copie.sqlite", "un ancien fichier qui doit disparaître");

    copier_base_chiffree(source, copie, transport);
    EXPECT_NO_THROW(verifier_base_chiffree(source, copie, transport));
    EXPECT_EQ(etat_fichier_base(copie), EtatFichierBase::Chiffree);
    {
        auto db = ouvrir_base_chiffree(copie, transport);
        EXPECT_EQ(nombre(db, "SELECT count(*) FROM membres"), 3);
        EXPECT_EQ(nombre(db, "SELECT count(*) FROM \"notes \"\"privées\"\"\""), 1);
        EXPECT_EQ(nombre(db, "PRAGMA user_version"), 1);
    }
    EXPECT_EQ(message_de([&] { ouvrir_base_chiffree(copie, maitre); }), cle_incorrecte);
    // The source is left as it was: the copy is detached again.
    EXPECT_THROW(source.executer("SELECT * FROM copie.membres"), Erreur);
    EXPECT_EQ(nombre(source, "SELECT count(*) FROM membres"), 3);
}

// The sqlcipher shell, with the raw key text alone, opens a copy we made.
TEST(CopierBaseChiffree, TheSqlcipherShellOpensTheCopyWithTheRawKey) {
    test::exiger_sqlcipher();
    DossierTemporaire dossier;
    const Cle32 maitre = cle_numero(8), transport = cle_numero(9);
    auto source = ouvrir_base_chiffree(dossier / "foyer.sqlite", maitre);
    remplir(source);
    copier_base_chiffree(source, dossier / "copie.sqlite", transport);

    auto shell = [&](const Cle32& cle) {
        const fs::path commandes = dossier.ecrire(
            "commandes.sql", "PRAGMA key = \"" + cle_sqlcipher_hex(cle) +
                                 "\";\nSELECT nom FROM membres ORDER BY id;\nPRAGMA cipher_integrity_check;\n");
        return test::lancer(std::string(test::shell_sqlcipher) + " -batch " +
                            test::guillemets((dossier / "copie.sqlite").string()) + " < " +
                            test::guillemets(commandes.string()) + " 2>&1");
    };
    const auto bonne = shell(transport);
    EXPECT_EQ(bonne.code, 0) << bonne.texte;
    EXPECT_NE(bonne.texte.find("Anne\nBasile\nChloé\n"), std::string::npos) << bonne.texte;
    const auto mauvaise = shell(maitre);
    EXPECT_EQ(mauvaise.texte.find("Anne"), std::string::npos) << mauvaise.texte;
    EXPECT_NE(mauvaise.texte.find("not a database"), std::string::npos) << mauvaise.texte;
}

TEST(VerifierBaseChiffree, AMissingTableOrMissingRowsAreNamed) {
    DossierTemporaire dossier;
    const Cle32 maitre = cle_numero(10), transport = cle_numero(11);
    auto source = ouvrir_base_chiffree(dossier / "foyer.sqlite", maitre);
    remplir(source);
    const fs::path copie = dossier / "copie.sqlite";

    copier_base_chiffree(source, copie, transport);
    ouvrir_base_chiffree(copie, transport).executer("DELETE FROM membres WHERE nom = 'Basile'");
    EXPECT_EQ(message_de([&] { verifier_base_chiffree(source, copie, transport); }),
              "table membres : 3 lignes dans la source, 2 dans la copie");

    copier_base_chiffree(source, copie, transport);
    ouvrir_base_chiffree(copie, transport).executer("DROP TABLE \"notes \"\"privées\"\"\"");
    EXPECT_EQ(message_de([&] { verifier_base_chiffree(source, copie, transport); })
                  .rfind("table notes \"privées\" absente de la copie: ", 0),
              0u);
    EXPECT_EQ(message_de([&] { verifier_base_chiffree(source, copie, maitre); }), cle_incorrecte);
}

TEST(ExporterEtInstaller, ABackupCopyTravelsUnderTheTransportKeyAndLandsUnderTheLocalKey) {
    DossierTemporaire dossier;
    const Cle32 maitre = cle_numero(12), transport = cle_numero(13), autre_maitre = cle_numero(14);
    const fs::path foyer = dossier / "foyer.sqlite";
    remplir(*std::make_unique<Connexion>(ouvrir_base_chiffree(foyer, maitre)));
    const fs::path brouillon = dossier / "foyer.sqlite.export";

    const Octets octets = exporter_base_chiffree(foyer, maitre, transport, brouillon);
    EXPECT_FALSE(fs::exists(brouillon));
    EXPECT_FALSE(est_contenu_chiffre(octets)) << "a page-encrypted database, not our file format";

    // Over an existing target, on another installation with its own key.
    const fs::path cible = dossier / "ailleurs/foyer.sqlite";
    remplir(*std::make_unique<Connexion>(ouvrir_base_chiffree(cible, autre_maitre)));
    ouvrir_base_chiffree(cible, autre_maitre).executer("INSERT INTO membres (nom) VALUES ('Local')");
    installer_base_recue(octets, transport, cible, autre_maitre);
    EXPECT_FALSE(fs::exists(chemin_suffixe(cible, "recue")));
    auto db = ouvrir_base_chiffree(cible, autre_maitre);
    EXPECT_EQ(nombre(db, "SELECT count(*) FROM membres"), 3);
    EXPECT_EQ(nombre(db, "PRAGMA user_version"), 1);
}

TEST(ExporterEtInstaller, FailuresLeaveNoScratchFileAndNoTarget) {
    DossierTemporaire dossier;
    const Cle32 maitre = cle_numero(15), transport = cle_numero(16);
    const fs::path foyer = dossier / "foyer.sqlite";
    remplir(*std::make_unique<Connexion>(ouvrir_base_chiffree(foyer, maitre)));
    const fs::path brouillon = dossier / "export.tmp";

    EXPECT_EQ(message_de([&] { exporter_base_chiffree(foyer, transport, transport, brouillon); }), cle_incorrecte);
    EXPECT_FALSE(fs::exists(brouillon));

    const Octets octets = exporter_base_chiffree(foyer, maitre, transport, brouillon);
    const fs::path cible = dossier / "restauration/foyer.sqlite";
    EXPECT_EQ(message_de([&] { installer_base_recue(octets, maitre, cible, maitre); }),
              "base de la sauvegarde illisible: " + cle_incorrecte);
    EXPECT_FALSE(fs::exists(cible));
    EXPECT_FALSE(fs::exists(chemin_suffixe(cible, "recue")));

    // Bytes that are no database at all.
    EXPECT_THROW(installer_base_recue(octets_de("pas une base"), transport, cible, maitre), Erreur);
    EXPECT_FALSE(fs::exists(cible));
    EXPECT_FALSE(fs::exists(chemin_suffixe(cible, "recue")));
}

TEST(ExporterEtInstaller, AnEmptyEntryOrADatabaseWithoutTablesIsRefused) {
    DossierTemporaire dossier;
    const Cle32 maitre = cle_numero(17), transport = cle_numero(18);
    const fs::path cible = dossier / "foyer.sqlite";
    // Only a version, no table: SQLCipher opens it under the transport key.
    const fs::path sans_table = dossier / "sans-table.sqlite";
    ouvrir_base_chiffree(sans_table, transport).executer("PRAGMA user_version = 1;");
    struct Cas {
        const char* nom;
        Octets octets;
    };
    const Cas cas[] = {{"0 bytes", {}}, {"no table", lire_fichier(sans_table)}};
    for (const Cas& c : cas) {
        EXPECT_EQ(message_de([&] { installer_base_recue(c.octets, transport, cible, maitre); }),
                  "base de la sauvegarde vide")
            << c.nom;
        EXPECT_FALSE(fs::exists(cible)) << c.nom;
        EXPECT_FALSE(fs::exists(chemin_suffixe(cible, "recue"))) << c.nom;
    }
}

TEST(RefuserObjetsInconnus, OnlyTheReferenceObjectsAndSqliteOwnOnesPass) {
    const char* const schema =
        "CREATE TABLE membres (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT UNIQUE);"
        "CREATE TABLE journal (texte TEXT);"
        "CREATE INDEX membres_nom ON membres(nom);"
        "CREATE TRIGGER membres_journal AFTER INSERT ON membres BEGIN INSERT INTO journal VALUES (NEW.nom); END;";
    auto reference = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
    reference.executer(schema);
    struct Cas {
        const char* nom;
        std::string sql;
        std::string message;  // empty: accepted
    };
    const std::string refus = "base de la sauvegarde refusée : ";
    const Cas cas[] = {
        {"same schema", schema, ""},
        {"an older, smaller schema", "CREATE TABLE membres (id INTEGER PRIMARY KEY, nom TEXT);", ""},
        {"statistics", std::string(schema) + "INSERT INTO membres (nom) VALUES ('Anne'); ANALYZE;", ""},
        {"foreign trigger",
         std::string(schema) + "CREATE TRIGGER espion AFTER UPDATE ON membres BEGIN DELETE FROM journal; END;",
         refus + "« espion » (déclencheur) n'est pas un objet de Tarvik"},
        {"foreign view", std::string(schema) + "CREATE VIEW vue_membres AS SELECT nom FROM membres;",
         refus + "« vue_membres » (vue) n'est pas un objet de Tarvik"},
        {"foreign table", std::string(schema) + "CREATE TABLE autre (x);",
         refus + "« autre » (table) n'est pas un objet de Tarvik"},
        {"known index name on another table",
         "CREATE TABLE membres (id INTEGER PRIMARY KEY, nom TEXT); CREATE TABLE journal (texte TEXT);"
         "CREATE UNIQUE INDEX membres_nom ON journal(texte);",
         refus + "« membres_nom » (index) n'est pas un objet de Tarvik"},
        {"automatic index of a foreign table", "CREATE TABLE autre (x UNIQUE);",
         refus + "« autre » (table) n'est pas un objet de Tarvik"},
    };
    for (const Cas& c : cas) {
        auto recue = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
        recue.executer(c.sql);
        const std::string m = message_de([&] { refuser_objets_inconnus(recue, reference); });
        EXPECT_EQ(m, c.message.empty() ? tarvik::test::sans_erreur : c.message) << c.nom;
    }
}

}  // namespace
}  // namespace tarvik::chiffrement
