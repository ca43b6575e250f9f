#include "moteur/foyer/ouverture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "moteur/foyer/reglages.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using namespace test;
using tarvik::test::DossierTemporaire;

const char* const tables_attendues =
    "carnet_de_bord,cave_lots,cave_sorties,cave_vins,consommations,elements_carte,entretiens_faits,"
    "habitation_scenarios,habitations,journal,journal_etat,membres,membres_avatars,membres_photos,"
    "migrations_locales,notes_fiches,notifications_etats,notifications_journal,notifications_rappels,objets,"
    "objets_acces,objets_consommations,objets_objectifs,objets_photos,objets_reglages,operation,papiers,"
    "papiers_images,plan_communication,plan_contacts,plan_etablissements,plan_rendez_vous,plan_roles,plans_crise,"
    "plans_crise_reponses,reglages,sac_articles,spot_abonnements,spot_contributions,stock_armes,stock_articles,"
    "synchro_attentes,synchro_horloge,synchro_lignes,synchro_pairs,synchro_rejets,synchro_remplacees,synchro_renvois,"
    "taches,voitures,voitures_releves";

std::string schema_complet(base::Connexion& c) {
    return lignes(c, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
}

TEST(OuvertureFoyer, NewFileEndsWithTheWholeSchemaAndVersionOne) {
    DossierTemporaire d;
    auto c = fichier_prepare(d / "foyer.sqlite");
    EXPECT_EQ(texte(c, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'table' "
                       "AND name NOT LIKE 'sqlite_%' ORDER BY name)"),
              tables_attendues);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"), 51);
    // The schema's own, those through which the migrations find old values,
    // a place's objects in id order, its tasks by scenario and key, and the
    // journal rows still to seal.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), 28);
    // 38 captured tables × 3, the journal's two guards, the two duplicate-key refusals.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 118);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_horloge"), 1);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_horloge WHERE appareil BETWEEN 1 AND 9007199254740990"), 1);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM journal_etat WHERE suspendu = 0"), 1);
    EXPECT_EQ(c.version_utilisateur(), 1);
    EXPECT_EQ(texte(c, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(entier(c, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(entier(c, "PRAGMA secure_delete"), 1);
    EXPECT_EQ(entier(c, "PRAGMA temp_store"), 2);
    // Appended columns come after the created ones, in the migrations' order.
    EXPECT_EQ(texte(c, "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('membres') WHERE cid >= 9)"),
              "porte_par,sac_litres,sac_leger_litres");
    EXPECT_EQ(texte(c, "SELECT name FROM pragma_table_info('objets') ORDER BY cid DESC LIMIT 1"), "ajoute_le");

    auto memoire = ouvrir_base_foyer();
    EXPECT_EQ(schema_complet(memoire), schema_complet(c));
}

TEST(OuvertureFoyer, SecondOpeningChangesNoRowOnlyTheClock) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    std::string avant;
    std::int64_t horloge = 0;
    {
        auto c = fichier_prepare(chemin);
        c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte');"
                   "INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');"
                   "INSERT INTO objets (habitation_id, genre, origine, ajoute_le) VALUES (1, 'extincteur', 'p:extincteur', '2024-01-01');"
                   "INSERT INTO reglages VALUES ('territoire', 'uk');");
        avant = schema_complet(c) + lignes(c, "SELECT * FROM synchro_lignes ORDER BY uid") +
                lignes(c, "SELECT * FROM journal ORDER BY id") + lignes(c, "SELECT * FROM objets") +
                lignes(c, "SELECT * FROM membres");
        horloge = entier(c, "SELECT lamport FROM synchro_horloge");
    }
    std::map<std::string, std::vector<std::string>> lignes_avant;
    std::int64_t compteur_schema = 0;
    {
        auto c = ouvrir_fichier(chemin);
        lignes_avant = toutes_les_lignes(c);
        compteur_schema = entier(c, "PRAGMA schema_version");
    }
    auto c = fichier_prepare(chemin);
    // Nothing rebuilt that was already as wanted: not one trigger, not one row.
    EXPECT_EQ(entier(c, "PRAGMA schema_version"), compteur_schema);
    EXPECT_EQ(toutes_les_lignes(c), lignes_avant);
    EXPECT_EQ(schema_complet(c) + lignes(c, "SELECT * FROM synchro_lignes ORDER BY uid") +
                  lignes(c, "SELECT * FROM journal ORDER BY id") + lignes(c, "SELECT * FROM objets") +
                  lignes(c, "SELECT * FROM membres"),
              avant);
    EXPECT_EQ(entier(c, "SELECT lamport FROM synchro_horloge"), horloge + 38);
}

// Each commit of a file is a few disk syncs: one per statement made the
// first start wait on some three hundred of them.
TEST(OuvertureFoyer, PreparingAFileCommitsAtMostTwiceWhetherNewOrCurrent) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    for (const char* cas : {"new file", "current file"}) {
        auto c = ouvrir_fichier(chemin);
        int validations = 0;
        sqlite3_commit_hook(
            c.get(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &validations);
        preparer_base_foyer(c);
        sqlite3_commit_hook(c.get(), nullptr, nullptr);
        EXPECT_LE(validations, 2) << cas;
        EXPECT_EQ(c.version_utilisateur(), 1) << cas;
        EXPECT_FALSE(c.en_transaction()) << cas;
    }
}

TEST(OuvertureFoyer, NewerFileIsRefusedAndLeftByteForByte) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    {
        auto c = ouvrir_fichier(chemin);
        c.executer("CREATE TABLE membres (id INTEGER PRIMARY KEY, prenom TEXT); INSERT INTO membres VALUES (1, 'Ana');"
                   "PRAGMA user_version = 2;");
    }
    const auto octets = tarvik::test::lire_texte(chemin);
    auto c = ouvrir_fichier(chemin);
    try {
        preparer_base_foyer(c);
        FAIL() << "a newer file was opened";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais),
                  "Ces données viennent d'une version plus récente de Tarvik : mettez Tarvik à jour pour les ouvrir.");
        EXPECT_EQ(e.texte(Langue::anglais), "This data comes from a newer version of Tarvik: update Tarvik to open it.");
    }
    EXPECT_EQ(tarvik::test::lire_texte(chemin), octets);
    EXPECT_EQ(c.version_utilisateur(), 2);
}

TEST(OuvertureFoyer, TheSqlcipherShellReadsTheFileAndItsTriggersFireThere) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    {
        auto c = fichier_prepare(chemin);
        c.executer("INSERT INTO membres (prenom, categorie, allergies) VALUES ('Ana', 'adulte', 'arachide')");
    }
    const auto sortie = sqlcipher(chemin,
                                  "PRAGMA integrity_check;\nPRAGMA foreign_key_check;\nPRAGMA user_version;\n"
                                  "SELECT count(*) FROM sqlite_master WHERE type = 'trigger';\n"
                                  "SELECT prenom FROM membres;\n"
                                  "INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('eau', 'Bidon', 2, 'bidon');\n"
                                  "SELECT count(*) FROM synchro_lignes WHERE tab = 'stock_articles' AND length(uid) = 32;\n"
                                  "SELECT action || ' ' || json_extract(apres, '$.nom') FROM journal WHERE sujet = 'stock_articles';\n"
                                  "SELECT json_extract(apres, '$.allergies') FROM journal WHERE sujet = 'membres';\n",
                                  d);
    EXPECT_EQ(sortie, "ok\n1\n118\nAna\n1\najout Bidon\n1\n");
}

TEST(OuvertureFoyer, TheStandInRefusesWritesAndLosesWhatItHeld) {
    EtatFoyer etat;
    {
        std::lock_guard verrou(etat.verrou);
        EXPECT_TRUE(etat.provisoire);
        EXPECT_EQ(lire_reglage(etat.connexion, "territoire"), std::nullopt);  // reads answer
        try {
            exiger_base_ecrivable(etat);
            FAIL() << "the stand-in accepted a write";
        } catch (const Erreur& e) {
            EXPECT_STREQ(e.what(), "Données personnelles verrouillées : déverrouillez Tarvik.");
        }
        ecrire_reglage(etat.connexion, "territoire", "us");
        etat.installer_provisoire(message_bilingue("a", "b"));
        EXPECT_EQ(lire_reglage(etat.connexion, "territoire"), std::nullopt);
        ASSERT_TRUE(etat.echec);
        EXPECT_STREQ(etat.echec->what(), "a");

        DossierTemporaire d;
        etat.installer(fichier_prepare(d / "foyer.sqlite"));
        EXPECT_FALSE(etat.provisoire);
        EXPECT_FALSE(etat.echec);
        EXPECT_NO_THROW(exiger_base_ecrivable(etat));
    }
}

}  // namespace
}  // namespace tarvik::foyer
