/*
 * Builds households holding old data, opens them through preparer_base_foyer with the list from
 * migrations_des_objets, and compares the tables as text. foyer_ancien must fill the rows before
 * ouvrir runs, since that opening is what migrates them. lignes puts | between columns, ends each
 * row with a newline and shows NULL as ∅. Other tests open a base again to check that nothing
 * changes and little is read, or call migrer_equipements_pieces directly.
 */
#include "moteur/objets/migrations_objets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <sqlite3.h>

#include "moteur/foyer/habitations.h"
#include "moteur/foyer/listes_sac_donnees.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/kit/kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::objets {
namespace {

using foyer::test::lignes;

// A household written by an older version: old kind keys in objects, logs,
// settings, targets, rooms and stock names, old go-bag names and weights.
base::Connexion foyer_ancien(std::optional<std::string> territoire = std::nullopt) {
    // The tables are already there when this returns: the old rows go in at once, before any
    // migration of the objects has run.
    auto c = foyer::ouvrir_base_foyer();
    c.executer(R"sql(
INSERT INTO habitations (id, nom, role, chaudiere, foyer_chauffage, pieces) VALUES
  (1, 'Maison', 'principal', 'gaz', 'ouvert',
   '[{"niveau":0,"usage":"cuisine","uid":"u1","equipements":["produits-menagers","ordinateur","ordinateur-fixe","vmc"],"positions":[{"equipement":"vmc","x":0.5,"y":0.5}],"quantites":{"vmc":2}}]');
INSERT INTO objets (id, habitation_id, genre, format, nom, longueur_m) VALUES
  (1, 1, 'produits-menagers', 'liquide-vaisselle', '', NULL),
  (2, 1, 'produits-menagers', '', '', NULL),
  (3, 1, 'rallonge-multiprise', '', '', 10),
  (4, 1, 'rallonge-multiprise', '', '', NULL),
  (5, 1, 'savon-gel', 'gel', '', NULL),
  (6, 1, 'vmc', '', 'Ma VMC', NULL),
  (7, 1, 'vmc', '', '  ', NULL),
  (8, 1, 'hache-scie', '', '', NULL),
  (9, 1, 'lampes', '', '', NULL);
INSERT INTO objets (id, habitation_id, piece_uid, genre, format) VALUES (10, 1, 'u1', 'chaudiere', ''), (11, 1, '', 'poele', '');
INSERT INTO objets_consommations (habitation_id, genre, format, quantite) VALUES
  (1, 'rallonge-multiprise', '', 1), (1, 'hache-scie', '', 1), (1, 'savon-gel', 'gel', 2);
INSERT INTO objets_reglages (genre, format, poids_g) VALUES ('lampes', '', 90), ('lampe-frontale', '', 80),
  ('savon-gel', 'gel', 300);
INSERT INTO objets_objectifs (habitation_id, genre, format, quantite) VALUES (1, 'lampes', '', 4), (1, 'lampe-frontale', '', 2);
INSERT INTO stock_articles (categorie, nom, quantite, unite) VALUES ('hygiene', 'Pain de savon', 1, 'u'),
  ('medicaments', 'Sun protection', 1, 'u'), ('nourriture', 'Pain de savon', 1, 'u');
INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Ana', 'adulte'), (2, 'Léo', 'adulte');
INSERT INTO sac_articles (membre_id, nom, quantite, present, poids_g, litres) VALUES
  (1, 'Carte routière papier et boussole', 1, 1, NULL, NULL),
  (2, 'Carte routière papier et boussole', 1, 0, NULL, NULL),
  (2, 'Boussole', 1, 1, 40, NULL),
  (1, 'Mousquetons', 2, 1, 60, NULL),
  (2, 'Carabiners', 2, 1, 80, NULL),
  (1, 'Gourde', 1, 1, NULL, NULL),
  (1, 'Bouteille maison', 1, 1, NULL, 1.5),
  (2, 'Bidon', 1, 1, 2, 1.5),
  (2, 'Petite fiole', 1, 1, 2, 0.2);
)sql");
    if (territoire) foyer::ecrire_reglage(c, "territoire", *territoire);
    return c;
}

void ouvrir(base::Connexion& c) { foyer::preparer_base_foyer(c, migrations_des_objets()); }

// A single opening has to carry each rename everywhere, or a log or target would stay under a key
// its objects have left. The logs here give no length, so their rallonge-multiprise becomes
// multiprise, like object 4.
TEST(MigrationsObjets, OldKindsReachEverythingThatNamedThem) {
    auto c = foyer_ancien("uk");
    ouvrir(c);
    // The kind alone does not decide. Object 1 takes its format liquide-vaisselle as its kind,
    // while object 2, without a format, becomes lessive. A length of 10 makes object 3 a rallonge;
    // NULL makes object 4 a multiprise. A vmc becomes libre and then needs a name: object 6 keeps
    // its own, object 7 has only spaces and is given one. Objects 10 and 11 keep their kind and
    // gain a format that agrees with the gaz and ouvert of their habitation.
    EXPECT_EQ(lignes(c, "SELECT id, genre, format, nom FROM objets ORDER BY id"),
              "1|liquide-vaisselle||\n"
              "2|lessive||\n"
              "3|rallonge||\n"
              "4|multiprise||\n"
              "5|gel-hydroalcoolique||\n"
              "6|libre||Ma VMC\n"
              "7|libre||Ventilation system\n"
              "8|hache||\n"
              "9|lampe-frontale||\n"
              "10|chaudiere|gaz|\n"
              "11|poele|cheminee|\n");
    // Logs, settings and targets follow their objects; a collision keeps the one already under the new key.
    EXPECT_EQ(lignes(c, "SELECT genre, format, quantite FROM objets_consommations ORDER BY id"),
              "multiprise||1.0\nhache||1.0\ngel-hydroalcoolique||2.0\n");
    // lampes at 90 g and lampe-frontale at 80 g meet under one key: the 80 stays and the 90 goes.
    // savon-gel meets no rival, so its 300 moves, losing the format gel on the way.
    EXPECT_EQ(lignes(c, "SELECT genre, format, poids_g FROM objets_reglages ORDER BY genre"),
              "gel-hydroalcoolique||300.0\nlampe-frontale||80.0\n");
    // The targets 4 and 2 are neither added up nor compared: the 2 stays because it was already
    // under lampe-frontale.
    EXPECT_EQ(lignes(c, "SELECT genre, quantite FROM objets_objectifs"), "lampe-frontale|2.0\n");
    // The rooms name the new keys, "ordinateur-fixe" untouched; the dropped kind left the room whole.
    const auto pieces = lignes(c, "SELECT pieces FROM habitations");
    EXPECT_NE(pieces.find("\"lessive\""), std::string::npos) << pieces;
    EXPECT_NE(pieces.find("\"ordinateur-portable\""), std::string::npos) << pieces;
    // ordinateur is also the start of ordinateur-fixe, so the rename has to match the whole key.
    // Replacing the bare word would leave ordinateur-portable-fixe here.
    EXPECT_NE(pieces.find("\"ordinateur-fixe\""), std::string::npos) << pieces;
    // vmc stood in equipements, positions and quantites; a trace left in any of the three fails
    // this.
    EXPECT_EQ(pieces.find("vmc"), std::string::npos) << pieces;
    EXPECT_EQ(pieces.find("produits-menagers"), std::string::npos) << pieces;
    // The category counts as well as the name: Pain de savon is renamed under hygiene and kept
    // under nourriture.
    EXPECT_EQ(lignes(c, "SELECT categorie, nom FROM stock_articles ORDER BY id"),
              "hygiene|Savon solide\nmedicaments|Sunscreen\nnourriture|Pain de savon\n");
}

// The old map and compass article splits in two. Member 1 gains a Boussole; member 2 already had
// one, so that one stays as it was, at 40 g and present, while the map keeps its own present = 0.
TEST(MigrationsObjets, GoBagNamesAndWeights) {
    auto c = foyer_ancien();
    ouvrir(c);
    // Articles without a weight get one: 180 for Gourde, and 1500 for Bouteille maison from its
    // 1.5 litres at 1000 g each. Bidon's 2 g for 1.5 litres is replaced by 1500 too, but Petite
    // fiole keeps 2 g for 0.2 litre. Under the new singular names 60 g becomes 30 while 80 g stays
    // 80, so a weight is not simply divided by the quantity.
    EXPECT_EQ(lignes(c, "SELECT membre_id, nom, quantite, present, poids_g FROM sac_articles ORDER BY membre_id, nom"),
              "1|Boussole|1.0|1|35.0\n"
              "1|Bouteille maison|1.0|1|1500.0\n"
              "1|Carte routière papier|1.0|1|40.0\n"
              "1|Gourde|1.0|1|180.0\n"
              "1|Mousqueton|2.0|1|30.0\n"
              "2|Bidon|1.0|1|1500.0\n"
              "2|Boussole|1.0|1|40.0\n"
              "2|Carabiner|2.0|1|80.0\n"
              "2|Carte routière papier|1.0|0|40.0\n"
              "2|Petite fiole|1.0|1|2.0\n");
    // Both weight steps are recorded by key, and a recorded step is not run again at the next
    // opening.
    EXPECT_EQ(lignes(c, "SELECT cle FROM migrations_locales WHERE cle LIKE 'poids-%' ORDER BY cle"),
              "poids-eau-minuscule\npoids-previsionnel\n");
}

TEST(MigrationsObjets, APlannedWeightsSettingMeansNoWeightIsFilled) {
    auto c = foyer_ancien();
    // The setting has to be in place before the opening, which uses it up: it is gone afterwards,
    // Gourde stays without weight instead of getting 180, and the step still counts as done, so a
    // later opening does not fill the weight either.
    foyer::ecrire_reglage(c, "poids-previsionnel", "1");
    ouvrir(c);
    EXPECT_EQ(foyer::lire_reglage(c, "poids-previsionnel"), std::nullopt);
    EXPECT_EQ(lignes(c, "SELECT poids_g FROM sac_articles WHERE nom = 'Gourde'"), "∅\n");
    EXPECT_EQ(lignes(c, "SELECT count(*) FROM migrations_locales WHERE cle = 'poids-previsionnel'"), "1\n");
}

TEST(MigrationsObjets, ASecondOpeningChangesNothing) {
    auto c = foyer_ancien("us");
    ouvrir(c);
    // Includes migrations_locales, so a step recorded anew by the second opening would show up as
    // a difference even if it changed no other table.
    const auto etat = [&] {
        std::string tout;
        for (const char* t : {"objets", "objets_consommations", "objets_reglages", "objets_objectifs", "habitations",
                              "stock_articles", "sac_articles", "migrations_locales"})
            tout += lignes(c, std::string("SELECT * FROM ") + t + " ORDER BY 1");
        return tout;
    };
    const auto apres_une = etat();
    c.executer("UPDATE sac_articles SET poids_g = NULL WHERE nom = 'Gourde'");  // a one-shot migration never runs twice
    ouvrir(c);
    // A Gourde without weight is just what the first opening filled with 180. Staying NULL shows
    // that the step was skipped, not that it found nothing to do.
    EXPECT_EQ(lignes(c, "SELECT poids_g FROM sac_articles WHERE nom = 'Gourde'"), "∅\n");
    // Puts back the value of the first opening, so that the whole snapshot can be compared.
    c.executer("UPDATE sac_articles SET poids_g = 180 WHERE nom = 'Gourde'");
    EXPECT_EQ(etat(), apres_une);
}

// An update of a captured table compiles the capture's triggers with it:
// reopening a migrated household compiles none of the kind changes.
TEST(MigrationsObjets, AMigratedHouseholdCompilesNoKindUpdateAtTheNextOpening) {
    auto c = foyer_ancien("uk");
    ouvrir(c);
    int mises_a_jour = 0;
    // SQLite calls an authorizer while compiling a statement, not per row, so an UPDATE that would
    // touch no row is counted too. The table and column are null for some actions, hence the tests
    // before a string_view is made from them. The lambda captures nothing, as a C callback
    // requires; the counter comes through the void pointer.
    const auto compter = [](void* n, int action, const char* table, const char* colonne, const char*, const char*) {
        if (action == SQLITE_UPDATE && table && colonne && std::string_view(colonne) == "genre" &&
            std::string_view(table).starts_with("objets"))
            ++*static_cast<int*>(n);
        return SQLITE_OK;
    };
    // Set after the first opening, whose own kind updates must not be counted.
    sqlite3_set_authorizer(c.get(), compter, &mises_a_jour);
    ouvrir(c);
    // c is declared before the counter and so outlives it; the callback must not keep a pointer to
    // it.
    sqlite3_set_authorizer(c.get(), nullptr, nullptr);
    EXPECT_EQ(mises_a_jour, 0);
}

TEST(MigrationsObjets, RoomsWithoutUidGetOneEveryDeviceDerivesAlike) {
    // The first room has no uid and the other two share garde. Only extincteur and detecteur-fumee
    // give objects here: abri and chaudiere give none, and the extincteur listed twice gives a
    // single object of quantity 1.
    const std::string pieces =
        R"([{"niveau":0,"usage":"cuisine","equipements":["extincteur","abri","extincteur"],"positions":[{"equipement":"extincteur","x":0.25,"y":0.75}]},)"
        R"({"niveau":0,"usage":"cave","uid":"garde","equipements":["chaudiere"]},)"
        R"({"niveau":1,"usage":"chambre","uid":"garde","equipements":["detecteur-fumee"]}])";
    // Each call starts from a new base, as another device would. Equal results therefore mean that
    // the uids are derived from the stored data and not drawn at random.
    const auto uids = [&] {
        auto c = foyer::ouvrir_base_foyer();
        auto r = c.preparer(
            "INSERT INTO habitations (id, nom, role, pieces) VALUES (1, 'Maison', 'principal', ?1),"
            " (2, 'Chalet', 'secondaire', '[{\"niveau\":0,\"usage\":\"sejour\",\"uid\":\"a\",\"equipements\":[\"extincteur\"]}]')");
        r.lier(1, std::string_view(pieces));
        r.pas();
        migrer_equipements_pieces(c);
        const auto lieu = foyer::exiger_habitation(c, 1);
        std::vector<std::string> v;
        for (const auto& p : lieu.amenagement.pieces) v.push_back(p.uid);
        // The last column is 1 when origine joins the object's piece_uid and genre with a colon.
        // The position comes from the room's positions, and an equipment without one keeps x and y
        // NULL.
        EXPECT_EQ(lignes(c, "SELECT genre, quantite, x, y, origine = piece_uid || ':' || genre FROM objets ORDER BY id"),
                  "extincteur|1.0|0.25|0.75|1\ndetecteur-fumee|1.0|∅|∅|1\n");
        EXPECT_EQ(lignes(c, "SELECT count(*) FROM objets WHERE habitation_id = 2"), "0\n");  // its uids were distinct
        const auto avant = lignes(c, "SELECT pieces FROM habitations ORDER BY id");
        // A second pass finds distinct uids and must neither rewrite the rooms nor create the
        // objects again.
        migrer_equipements_pieces(c);
        EXPECT_EQ(lignes(c, "SELECT pieces FROM habitations ORDER BY id"), avant);
        EXPECT_EQ(lignes(c, "SELECT count(*) FROM objets"), "2\n");
        return v;
    };
    const auto premier = uids();
    ASSERT_EQ(premier.size(), 3u);
    // The first room holding a shared uid keeps it; the later one gets a new uid.
    EXPECT_EQ(premier[1], "garde");
    EXPECT_NE(premier[2], "garde");
    for (const auto& u : {premier[0], premier[2]}) EXPECT_EQ(u.size(), 32u);
    EXPECT_EQ(uids(), premier);
}

// Pages of the file a fresh connection reads while the vault's opening runs.
std::int64_t pages_lues_a_l_ouverture(const std::filesystem::path& chemin) {
    auto c = base::Connexion::ouvrir(chemin, base::Connexion::Acces::lecture_ecriture_creation);
    ouvrir(c);
    int lues = 0, plus_haut = 0;
    // A new connection starts with an empty page cache, so a page it needs from the file counts as
    // a miss. The final 0 leaves the counter as it is.
    sqlite3_db_status(c.get(), SQLITE_DBSTATUS_CACHE_MISS, &lues, &plus_haut, 0);
    return lues;
}

// The opening is paid at every start: rows that need nothing must not be
// read, neither by the migrations looking for old values nor by the
// capture's back-fill. Written after a first opening, as a household grows.
TEST(OuvertureFoyer, ALargeHouseholdIsOpenedReadingNoMoreThanAnEmptyOne) {
    tarvik::test::DossierTemporaire d;
    // The connection and its statements close when the lambda returns, before the file is opened
    // again to be measured.
    const auto foyer = [&](const char* nom, int taille) {
        const auto chemin = d / nom;
        auto c = base::Connexion::ouvrir(chemin, base::Connexion::Acces::lecture_ecriture_creation);
        ouvrir(c);
        // One transaction holds all the inserts, instead of one commit per row. The rows below
        // refer to habitation 1 and member 1, the first ids of empty tables, and both exist even
        // when taille is 0.
        c.executer("BEGIN; INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal');"
                   "INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte');");
        auto objet = c.preparer("INSERT INTO objets (habitation_id, genre, format, nom, quantite, ajoute_le) "
                                "VALUES (1, ?1, 'bouteille', 'objet', 1, '2024-01-01')");
        auto article = c.preparer("INSERT INTO stock_articles (categorie, nom, quantite, unite, ajoute_le) "
                                  "VALUES ('eau', ?1, 2, 'bouteille', '2024-01-01')");
        auto sortie = c.preparer("INSERT INTO consommations (article_id, quantite) VALUES (?1, 1)");
        auto prise = c.preparer("INSERT INTO objets_consommations (habitation_id, genre, quantite) VALUES (1, 'eau', 1)");
        auto sac = c.preparer("INSERT INTO sac_articles (membre_id, nom, present, ajoute_le) VALUES (1, ?1, 1, '2024-01-01')");
        for (int i = 0; i < taille; ++i) {
            const std::string n = "n" + std::to_string(i);
            // A statement that has been stepped must be reset before it can take new values.
            objet.reinitialiser();
            objet.lier(1, i % 2 ? std::string_view("eau") : std::string_view("lampe-frontale")).pas();
            article.reinitialiser();
            article.lier(1, std::string_view(n)).pas();
            sortie.reinitialiser();
            // dernier_id must be read before another insert runs, as it has to be the article's
            // id.
            sortie.lier(1, c.dernier_id()).pas();
            prise.reinitialiser();
            prise.pas();
            sac.reinitialiser();
            sac.lier(1, std::string_view(n)).pas();
        }
        c.executer("COMMIT;");
        return chemin;
    };
    const auto vide = pages_lues_a_l_ouverture(foyer("vide.sqlite", 0));
    const auto vaste = pages_lues_a_l_ouverture(foyer("vaste.sqlite", 1500));
    // A deeper index or two, never the rows themselves (thousands of pages here).
    EXPECT_LE(vaste, vide + 30) << "vide " << vide;
}

TEST(MigrationsObjets, ReferenceWeights) {
    std::map<std::string_view, int> poids;
    // A negative poids_g marks a text without a reference weight.
    for (const auto& t : foyer::sac_donnees::textes)
        if (t.poids_g >= 0) {
            poids[t.nom] = t.poids_g;
            EXPECT_GE(t.poids_g, 5) << t.nom;
            EXPECT_LE(t.poids_g, 3000) << t.nom;
        }
    const std::map<std::string_view, int> reperes = {
        {"Gourde", 180}, {"Refillable water bottle", 750}, {"Eau et gamelle", 1200},
        {"Walkie-talkies and batteries", 300}, {"Craie ou marqueur pour laisser un message", 20},
        {"Chalk or marker to leave a message", 20}};
    // A name missing from the table reads as 0 through operator[], so it fails the comparison
    // instead of going unnoticed.
    for (const auto& [nom, g] : reperes) EXPECT_EQ(poids[nom], g) << nom;
}

}  // namespace
}  // namespace tarvik::objets
