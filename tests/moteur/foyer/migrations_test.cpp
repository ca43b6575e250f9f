#include "moteur/foyer/migrations.h"

#include <gtest/gtest.h>

#include "moteur/foyer/capture.h"
#include "moteur/foyer/ouverture.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using namespace test;
using tarvik::test::DossierTemporaire;

// A file as the oldest layout left it: none of the migrated columns, the
// family plan's old level check, no capture.
const char* const ancienne_disposition = R"sql(
CREATE TABLE membres (id INTEGER PRIMARY KEY, prenom TEXT NOT NULL, categorie TEXT NOT NULL CHECK (categorie IN ('adulte', 'enfant', 'bebe', 'animal')), annee_naissance INTEGER, poids_kg REAL, traitements TEXT NOT NULL DEFAULT '', allergies TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', sac_verifie_le TEXT);
CREATE TABLE sac_articles (id INTEGER PRIMARY KEY, membre_id INTEGER NOT NULL REFERENCES membres(id) ON DELETE CASCADE, nom TEXT NOT NULL, quantite REAL NOT NULL DEFAULT 1, poids_g REAL, peremption TEXT, present INTEGER NOT NULL DEFAULT 0);
CREATE TABLE stock_articles (id INTEGER PRIMARY KEY, categorie TEXT NOT NULL, nom TEXT NOT NULL, quantite REAL NOT NULL, unite TEXT NOT NULL, emplacement TEXT NOT NULL DEFAULT '', peremption TEXT, litres_par_unite REAL, kcal_par_unite REAL);
CREATE TABLE consommations (id INTEGER PRIMARY KEY, article_id INTEGER NOT NULL REFERENCES stock_articles(id) ON DELETE CASCADE, le TEXT NOT NULL DEFAULT (date('now')), quantite REAL NOT NULL);
CREATE TABLE elements_carte (id INTEGER PRIMARY KEY, genre TEXT NOT NULL CHECK (genre IN ('point', 'zone', 'trace')), nom TEXT NOT NULL, notes TEXT NOT NULL DEFAULT '', couleur TEXT NOT NULL DEFAULT '#d9480f', geometrie TEXT NOT NULL);
CREATE TABLE habitations (id INTEGER PRIMARY KEY, nom TEXT NOT NULL, role TEXT NOT NULL CHECK (role IN ('principal', 'secondaire', 'repli')), commune TEXT NOT NULL DEFAULT '', lat REAL, lon REAL, logement TEXT NOT NULL DEFAULT 'maison' CHECK (logement IN ('maison', 'appartement')), etage INTEGER NOT NULL DEFAULT 0, espace_refuge INTEGER NOT NULL DEFAULT 0, chauffage_combustion INTEGER NOT NULL DEFAULT 0, groupe_electrogene INTEGER NOT NULL DEFAULT 0, expositions TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '');
CREATE TABLE plan_rendez_vous (id INTEGER PRIMARY KEY, niveau TEXT NOT NULL CHECK (niveau IN ('domicile', 'quartier', 'commune')), nom TEXT NOT NULL, adresse TEXT NOT NULL DEFAULT '', element_carte_id INTEGER, habitation_id INTEGER REFERENCES habitations(id) ON DELETE SET NULL, trajet_fait_le TEXT, notes TEXT NOT NULL DEFAULT '');
CREATE TABLE plans_crise (habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE, scenario TEXT NOT NULL, abri TEXT NOT NULL DEFAULT '', destination_id INTEGER REFERENCES plan_rendez_vous(id) ON DELETE SET NULL, destination_secours_id INTEGER REFERENCES plan_rendez_vous(id) ON DELETE SET NULL, itineraire_id INTEGER, itineraire_secours_id INTEGER, deplacement TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', PRIMARY KEY (habitation_id, scenario));
CREATE TABLE papiers (id INTEGER PRIMARY KEY, membre_id INTEGER NOT NULL REFERENCES membres(id) ON DELETE CASCADE, genre TEXT NOT NULL CHECK (genre IN ('identite', 'ordonnance')), intitule TEXT NOT NULL, date_document TEXT, expire_le TEXT, notes TEXT NOT NULL DEFAULT '', ajoute_le TEXT NOT NULL DEFAULT (date('now')));
CREATE TABLE papiers_images (id INTEGER PRIMARY KEY, papier_id INTEGER NOT NULL REFERENCES papiers(id) ON DELETE CASCADE, rang INTEGER NOT NULL, image BLOB NOT NULL, miniature BLOB NOT NULL);
CREATE TABLE objets (id INTEGER PRIMARY KEY, habitation_id INTEGER NOT NULL REFERENCES habitations(id) ON DELETE CASCADE, piece_uid TEXT NOT NULL DEFAULT '', genre TEXT NOT NULL, nom TEXT NOT NULL DEFAULT '', quantite REAL NOT NULL DEFAULT 1, x REAL, y REAL, etiquettes TEXT NOT NULL DEFAULT '[]', notes TEXT NOT NULL DEFAULT '', marque TEXT NOT NULL DEFAULT '', modele TEXT NOT NULL DEFAULT '', numero_serie TEXT NOT NULL DEFAULT '', acquis_le TEXT, mis_en_service_le TEXT, peremption TEXT, retire_le TEXT, motif_retrait TEXT NOT NULL DEFAULT '', origine TEXT);
CREATE TABLE objets_reglages (genre TEXT NOT NULL, format TEXT NOT NULL DEFAULT '', poids_g REAL, kcal REAL, volume_l REAL, PRIMARY KEY (genre, format));
CREATE TABLE objets_acces (objet_id INTEGER PRIMARY KEY REFERENCES objets(id) ON DELETE CASCADE, cles TEXT NOT NULL DEFAULT '', code TEXT NOT NULL DEFAULT '');

INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Ana', 'adulte');
INSERT INTO sac_articles (membre_id, nom, present) VALUES (1, 'Gourde et filtre à eau', 1);
INSERT INTO stock_articles (id, categorie, nom, quantite, unite, litres_par_unite) VALUES (1, 'eau', 'Eau', 2, 'Packs', 9), (2, 'eau', 'Eau', 1, 'pack', 12);
INSERT INTO stock_articles (id, categorie, nom, quantite, unite, kcal_par_unite) VALUES (3, 'nourriture', 'Riz 1 kg', 2, 'paquet', 3500), (4, 'nourriture', 'Riz, paquet de 1 kg', 3, 'paquet', 3500);
INSERT INTO consommations (article_id, le, quantite) VALUES (1, '2024-01-01', 1), (3, '2024-01-02', 1);
INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal'), (2, 'Chalet', 'principal');
INSERT INTO plan_rendez_vous (id, niveau, nom) VALUES (7, 'quartier', 'Place');
INSERT INTO plans_crise (habitation_id, scenario, destination_id) VALUES (1, 'inondation', 7);
INSERT INTO papiers (id, membre_id, genre, intitule) VALUES (1, 1, 'identite', 'Passeport');
INSERT INTO papiers_images (papier_id, rang, image, miniature) VALUES (1, 0, x'ffd8ff', x'ffd8ff');
INSERT INTO objets (id, habitation_id, genre, quantite, origine) VALUES (1, 1, 'eau', 2, NULL);
INSERT INTO objets_acces (objet_id, code) VALUES (1, '1234');
)sql";

std::string colonnes(base::Connexion& c) {
    return lignes(c, "SELECT m.name, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk FROM sqlite_master m, "
                     "pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY m.name, p.name");
}

std::string contenu(base::Connexion& c) {
    std::string tout;
    auto tables = c.preparer("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN ('synchro_horloge') "
                             "ORDER BY name");
    while (tables.pas()) tout += tables.texte(0) + "\n" + lignes(c, "SELECT * FROM \"" + tables.texte(0) + "\" ORDER BY 1");
    return tout;
}

TEST(MigrationsFoyer, OldestLayoutReachesTheNewShapeAndStaysThere) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    ouvrir_fichier(chemin).executer(ancienne_disposition);
    std::string apres_premiere;
    {
        auto c = fichier_prepare(chemin);
        auto neuve = ouvrir_base_foyer();
        EXPECT_EQ(colonnes(c), colonnes(neuve));
        // Water packs became bottles; their consumption follows.
        EXPECT_EQ(lignes(c, "SELECT id, quantite, unite, litres_par_unite FROM stock_articles WHERE categorie = 'eau' ORDER BY id"),
                  "1|12.0|bouteille|1.5\n2|24.0|bouteille|0.5\n");
        EXPECT_EQ(lignes(c, "SELECT article_id, quantite FROM consommations ORDER BY id"), "1|6.0\n4|1.0\n");
        // Twin rice articles merged into the new name.
        EXPECT_EQ(lignes(c, "SELECT id, nom, quantite FROM stock_articles WHERE categorie = 'nourriture'"),
                  "4|Riz, paquet de 1 kg|5.0\n");
        EXPECT_EQ(lignes(c, "SELECT nom, quantite, present FROM sac_articles ORDER BY id"),
                  "Gourde rigide ou poche à eau (type Camelbak)|1.0|1\nFiltre à eau adapté à la gourde ou à la poche|1.0|0\n");
        // The rebuilt meeting point keeps its id and the plan still points at it.
        EXPECT_EQ(lignes(c, "SELECT p.destination_id, r.nom, r.contact_id IS NULL FROM plans_crise p JOIN plan_rendez_vous r "
                            "ON r.id = p.destination_id"),
                  "7|Place|1\n");
        EXPECT_NE(texte(c, "SELECT sql FROM sqlite_master WHERE name = 'plan_rendez_vous'").find("base-arriere"),
                  std::string::npos);
        EXPECT_EQ(texte(c, "SELECT type_mime FROM papiers_images"), "image/jpeg");
        EXPECT_EQ(entier(c, "SELECT count(*) FROM objets WHERE ajoute_le = date('now')"), 1);
        EXPECT_EQ(entier(c, "SELECT count(*) FROM habitations WHERE role = 'principal'"), 1);
        // Every row entered the log; migrations wrote no journal entry.
        EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_lignes WHERE tab = 'stock_articles' AND rid IS NOT NULL"), 3);
        EXPECT_EQ(entier(c, "SELECT count(*) FROM journal"), 1);  // the demotion of the second principal place
        apres_premiere = contenu(c);
    }
    EXPECT_EQ(sqlcipher(chemin, "PRAGMA integrity_check;\nPRAGMA foreign_key_check;\n", d), "ok\n");
    auto c = fichier_prepare(chemin);
    EXPECT_EQ(contenu(c), apres_premiere);
}

TEST(MigrationsFoyer, ObjectMigrationsRunWithTheJournalSuspendedAndAFailureUndoesTheStep) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    ouvrir_fichier(chemin).executer(ancienne_disposition);
    std::vector<std::int64_t> vu;
    MigrationsDonnees donnees;
    donnees.objets.push_back([&](base::Connexion& c) {
        vu.push_back(entier(c, "SELECT suspendu FROM journal_etat"));
        c.executer("UPDATE objets SET genre = 'eau-nouvelle'");
        throw Erreur("échec de migration");
    });
    auto c = ouvrir_fichier(chemin);
    EXPECT_THROW(preparer_base_foyer(c, donnees), Erreur);
    EXPECT_EQ(vu, std::vector<std::int64_t>{1});
    EXPECT_EQ(entier(c, "SELECT suspendu FROM journal_etat"), 0);
    EXPECT_EQ(texte(c, "SELECT genre FROM objets"), "eau");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM pragma_table_info('objets') WHERE name = 'rangement'"), 0);
    EXPECT_EQ(c.version_utilisateur(), 0);
    // The earlier steps stay applied, and the next opening resumes.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM pragma_table_info('habitations') WHERE name = 'structures'"), 1);
    preparer_base_foyer(c);
    EXPECT_EQ(c.version_utilisateur(), 1);
}

TEST(MigrationsFoyer, OneShotMigrationRunsOnceAndAFailedOneRecordsNothing) {
    auto c = ouvrir_base_foyer();
    int fois = 0;
    const auto corps = [&] {
        ++fois;
        c.executer("INSERT INTO reglages VALUES ('essai', 'x')");
    };
    EXPECT_THROW(migration_unique(c, "cle-essai", [&] {
        corps();
        throw Erreur("panne");
    }), Erreur);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM reglages"), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM migrations_locales WHERE cle = 'cle-essai'"), 0);
    migration_unique(c, "cle-essai", corps);
    migration_unique(c, "cle-essai", corps);
    EXPECT_EQ(fois, 2);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM migrations_locales WHERE cle = 'cle-essai'"), 1);
    EXPECT_FALSE(c.en_transaction());
}

}  // namespace
}  // namespace tarvik::foyer
