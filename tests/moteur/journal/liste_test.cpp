// The journal's listing: filters, the paging cursor, the limit, the place
// condition, and the author.
#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "moteur/journal/journal.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::journal {
namespace {

using foyer::test::entier;
using tarvik::test::DossierTemporaire;

std::vector<std::int64_t> ids(const nlohmann::ordered_json& liste) {
    std::vector<std::int64_t> sortie;
    for (const auto& e : liste) sortie.push_back(e["id"].get<std::int64_t>());
    return sortie;
}

class ListeJournal : public ::testing::Test {
protected:
    DossierTemporaire d;
    base::Connexion c = foyer::test::fichier_prepare(d / "foyer.sqlite");

    // Rows of this device at the given times, ids from 1.
    void inserer(std::initializer_list<std::int64_t> instants) {
        auto r = c.preparer("INSERT INTO journal (le_ms, appareil, sujet, action, avant) "
                            "VALUES (?1, (SELECT appareil FROM synchro_horloge), 'membres', 'ajout', ?2)");
        for (auto t : instants) {
            r.reinitialiser();
            r.lier(1, t).lier(2, "{\"t\":" + std::to_string(t) + "}").pas();
        }
    }

};

TEST_F(ListeJournal, FiltersCursorAndLimit) {
    inserer({100, 200, 200, 200, 300});
    struct Cas {
        const char* nom;
        FiltreJournal filtre;
        std::vector<std::int64_t> attendus;
    };
    const auto f = [](auto&& regler) {
        FiltreJournal x;
        regler(x);
        return x;
    };
    const std::vector<Cas> cas{
        {"no filter: newest first, equal times by decreasing id", {}, {5, 4, 3, 2, 1}},
        {"cursor inside equal times", f([](auto& x) { x.avant_le_ms = 200, x.avant_id = 4; }), {3, 2, 1}},
        {"cursor on the last of equal times", f([](auto& x) { x.avant_le_ms = 200, x.avant_id = 2; }), {1}},
        {"avant_le_ms alone is no cursor", f([](auto& x) { x.avant_le_ms = 200; }), {5, 4, 3, 2, 1}},
        {"avant_id alone is no cursor", f([](auto& x) { x.avant_id = 3; }), {5, 4, 3, 2, 1}},
        {"limite 0 counts as 1", f([](auto& x) { x.limite = 0; }), {5}},
        {"limite -1 counts as 1", f([](auto& x) { x.limite = -1; }), {5}},
        {"time bounds inclusive", f([](auto& x) { x.depuis_ms = 200, x.jusqu_ms = 200; }), {4, 3, 2}},
        {"bounds then cursor", f([](auto& x) { x.depuis_ms = 150, x.avant_le_ms = 300, x.avant_id = 5; }), {4, 3, 2}},
        {"other table", f([](auto& x) { x.sujet = "objets"; }), {}},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_EQ(ids(lister_journal(c, k.filtre)), k.attendus);
    }
}

TEST_F(ListeJournal, AtMostTwoHundredRowsWhateverTheLimit) {
    c.executer("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 205) "
               "INSERT INTO journal (le_ms, appareil, sujet, action) "
               "SELECT i, (SELECT appareil FROM synchro_horloge), 'membres', 'ajout' FROM n");
    FiltreJournal mille;
    mille.limite = 1000;
    EXPECT_EQ(lister_journal(c, mille).size(), 200u);
    EXPECT_EQ(lister_journal(c, {}).size(), 200u);
}

TEST_F(ListeJournal, ListingSealsFirstAndGivesTheRecordKeysInOrder) {
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte');"
               "INSERT INTO journal (le_ms, appareil, sujet, action, avant, apres) "
               "VALUES (1, 77, 'membres', 'retrait', 'pas du json', NULL)");
    const auto liste = lister_journal(c, {});
    ASSERT_EQ(liste.size(), 2u);
    std::vector<std::string> cles;
    for (const auto& [cle, _] : liste[0].items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"id", "le_ms", "appareil", "local", "auteur", "auteur_nom", "sujet",
                                              "sujet_uid", "action", "avant", "apres", "scellee"}));
    EXPECT_EQ(liste[0]["scellee"], true);
    EXPECT_EQ(liste[0]["local"], true);
    EXPECT_EQ(liste[0]["apres"]["prenom"], "Ana");
    // Another device's row: never sealed here; stored text that is not JSON reads as null.
    EXPECT_EQ(liste[1]["scellee"], false);
    EXPECT_EQ(liste[1]["local"], false);
    EXPECT_TRUE(liste[1]["avant"].is_null());
}

// The place condition names its one parameter in all four places: with a
// table filter before it, that parameter is ?2.
TEST_F(ListeJournal, PlaceFilterFindsThePlaceItsObjectsAndItsCellar) {
    c.executer(
        "INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal'), ('Chalet', 'secondaire');"
        "INSERT INTO objets (habitation_id, genre, nom, quantite, ajoute_le) VALUES (1, 'eau', 'a', 1, '2024-01-01'),"
        " (2, 'eau', 'b', 1, '2024-01-01');"
        "INSERT INTO objets_photos (objet_id, photo) VALUES (1, x'00'), (2, x'00');"
        "INSERT INTO cave_vins (domaine) VALUES ('d');"
        "INSERT INTO cave_lots (vin_id, habitation_id, entrees, entre_le) VALUES (1, 1, 6, '2024-01-01'),"
        " (1, 2, 6, '2024-01-01');"
        "INSERT INTO cave_sorties (lot_id, le, bouteilles, motif) VALUES (1, '2024-02-01', 1, 'bu'),"
        " (2, '2024-02-01', 1, 'bu');"
        "DELETE FROM objets_photos WHERE objet_id = 1;");
    const auto sujets = [&](FiltreJournal filtre) {
        std::multiset<std::string> s;
        for (const auto& e : lister_journal(c, filtre)) s.insert(e["sujet"].get<std::string>());
        return s;
    };
    FiltreJournal lieu;
    lieu.habitation_id = 1;
    EXPECT_EQ(sujets(lieu), (std::multiset<std::string>{"habitations", "objets", "objets_photos", "objets_photos",
                                                        "cave_lots", "cave_sorties"}));
    lieu.sujet = "objets_photos";
    const auto photos = lister_journal(c, lieu);
    ASSERT_EQ(photos.size(), 2u);  // the addition, and the removal found through its before state
    EXPECT_EQ(photos[0]["action"], "retrait");
    lieu.habitation_id = 3;
    EXPECT_TRUE(lister_journal(c, lieu).empty());
}

TEST_F(ListeJournal, HistoryOfOneRecord) {
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte'), ('Bo', 'adulte');"
               "UPDATE membres SET prenom = 'Anne' WHERE id = 1;");
    const auto h = historique_journal(c, "membres", 1);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0]["action"], "modification");
    EXPECT_EQ(h[1]["action"], "ajout");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM journal WHERE empreinte IS NULL"), 0);
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Cy', 'adulte')");
    EXPECT_TRUE(historique_journal(c, "membres", 99).empty());
    // No line: nothing sealed either.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM journal WHERE empreinte IS NULL"), 1);
}

TEST_F(ListeJournal, AuthorIsSetClearedAndForgottenWithTheMember) {
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Ana', 'adulte')");
    EXPECT_EQ(auteur_journal(c), std::nullopt);
    try {
        definir_auteur_journal(c, 9);
        ADD_FAILURE() << "unknown member accepted";
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais), "membre introuvable : 9");
        EXPECT_EQ(e.texte(Langue::anglais), "household member not found: 9");
    }
    EXPECT_EQ(entier(c, "SELECT auteur IS NULL FROM journal_etat"), 1);
    definir_auteur_journal(c, 1);
    EXPECT_EQ(auteur_journal(c), 1);
    c.executer("UPDATE membres SET categorie = 'enfant'");
    c.executer("DELETE FROM membres WHERE id = 1");
    EXPECT_EQ(auteur_journal(c), std::nullopt);
    const auto liste = lister_journal(c, {});
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_TRUE(liste[1]["auteur"].is_null());
    EXPECT_EQ(liste[1]["auteur_nom"], "Ana");

    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Bo', 'adulte')");
    definir_auteur_journal(c, entier(c, "SELECT max(id) FROM membres"));
    definir_auteur_journal(c, std::nullopt);
    c.executer("UPDATE membres SET categorie = 'enfant'");
    const auto apres = lister_journal(c, {});
    EXPECT_TRUE(apres[0]["auteur"].is_null());
    EXPECT_EQ(apres[0]["auteur_nom"], "");
}

}  // namespace
}  // namespace tarvik::journal
