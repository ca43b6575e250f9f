// Rows new here are written with the capture triggers off and their log
// entries written directly: the household must end exactly as the row by
// row path leaves it, rowids, clock and stamps included, since peers and
// the range fingerprints read them.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "moteur/foyer/capture.h"
#include "moteur/synchro_foyer/sommaire.h"
#include "tests/moteur/synchro_foyer/aide_synchro.h"

namespace tarvik::synchro_foyer {
namespace {

using namespace test;
using foyer::test::entier;

// Every table with its rowids; the times the merge notes beside the log
// (refusals, waiting rows, kept versions) are its own clock's, not the household's.
std::map<std::string, std::string> contenu(base::Connexion& c) {
    std::map<std::string, std::string> sortie;
    std::vector<std::string> tables;
    for (auto r = c.preparer("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"); r.pas();)
        tables.push_back(r.texte(0));
    for (const auto& t : tables) {
        std::string colonnes = "rowid";
        auto p = c.preparer("SELECT name FROM pragma_table_info(?1)");
        p.lier(1, std::string_view(t));
        while (p.pas())
            colonnes += ", " + (t.starts_with("synchro_") && p.texte(0) == "le_ms" ? std::string("NULL")
                                                                                  : foyer::identifiant_sql(p.texte(0)));
        sortie[t] = foyer::test::lignes(c, "SELECT " + colonnes + " FROM " + foyer::identifiant_sql(t) + " ORDER BY rowid");
    }
    return sortie;
}

void executer(Appareil& a, const std::string& sql) { a.c().executer(sql); }

std::string suite(int n) { return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) + ") "; }

// Stock articles with one consumption each, numbered from `premier`.
std::string articles(int premier, int n) {
    return suite(n) + "INSERT INTO stock_articles (categorie, nom, quantite, unite) SELECT 'eau', 'Eau ' || (i + " +
           std::to_string(premier) + "), i, 'l' FROM n;" + "INSERT INTO consommations (article_id, quantite) SELECT id, 1 FROM stock_articles WHERE nom >= 'Eau " +
           std::to_string(premier) + "' AND id NOT IN (SELECT article_id FROM consommations);";
}

// The sender's household, entered with the journal on: places, members
// carried by others (references that may arrive before their row),
// objects, some with a catalogue origin (natural uids), stock and settings.
void remplir(Appareil& a) {
    executer(a, "INSERT INTO habitations (nom, role) VALUES ('Maison', 'principal'), ('Chalet', 'secondaire');" +
                    suite(40) + "INSERT INTO membres (prenom, categorie) SELECT 'M' || i, 'adulte' FROM n;" +
                    "UPDATE membres SET porte_par = id + 1 WHERE id % 3 = 0 AND id < 40;" + suite(50) +
                    "INSERT INTO objets (habitation_id, genre, nom, origine) SELECT 1 + i % 2, 'eau', 'objet ' || i, "
                    "CASE WHEN i % 10 = 0 THEN 'cat-' || i END FROM n;" +
                    articles(0, 40) + "INSERT INTO reglages VALUES ('territoire', 'fr'), ('x', '1');");
}

// The rows of `de` that `vers` lacks, in the order a session sends them.
std::vector<LigneSynchro> a_envoyer(Appareil& de, Appareil& vers) {
    const auto uids = lignes_a_envoyer(de.c(), sommaire_synchro(vers.c()));
    CacheColonnes cache;
    std::vector<LigneSynchro> lot;
    for (const auto& u : uids)
        if (auto l = ligne_a_envoyer(de.c(), u, cache)) lot.push_back(*l);
    return lot;
}

std::vector<LigneSynchro> tout_le_journal(Appareil& de) {
    Appareil vide("vide.sqlite");
    return a_envoyer(de, vide);
}

// A copy of `b`'s file, opened as the device opens it.
struct Copie {
    Copie(const fs::path& source) : chemin(dossier / "copie.sqlite") {
        fs::copy_file(source, chemin);
        etat.emplace(ouvrir_appareil(chemin));
    }
    tarvik::test::DossierTemporaire dossier;
    fs::path chemin;
    std::optional<foyer::EtatFoyer> etat;
};

// As the batch's reception applies it, from the sending device `pair`.
BilanFusion appliquer(base::Connexion& c, const std::vector<LigneSynchro>& lot, std::int64_t pair, Pose pose) {
    base::Transaction t(c);
    foyer::suspendre_journal(c, true);
    CacheColonnes cache;
    const auto bilan = appliquer_lignes_synchro(c, lot, cache, pair, pose);
    foyer::suspendre_journal(c, false);
    t.valider();
    return bilan;
}

TEST(PoseEnBloc, NewRowsLeaveTheHouseholdAsTheRowByRowPathDoes) {
    struct Cas {
        const char* nom;
        // Makes the sender's household and the receiver's, returns the batch.
        std::function<std::vector<LigneSynchro>(Appareil& a, Appareil& b)> preparer;
    };
    const auto synchroniser = [](Appareil& a, Appareil& b) { recevoir(b, a_envoyer(a, b)); };
    const std::vector<Cas> cas{
        {"every row new to an empty household",
         [](Appareil& a, Appareil&) {
             remplir(a);
             return tout_le_journal(a);
         }},
        {"rows already here, the same versions, newer ones and new rows",
         [&](Appareil& a, Appareil& b) {
             remplir(a);
             synchroniser(a, b);
             executer(a, "UPDATE objets SET quantite = 3 WHERE id % 4 = 0; UPDATE reglages SET valeur = 'us';" +
                             articles(100, 40) + "UPDATE membres SET notes = 'vue' WHERE id < 5;");
             auto lot = a_envoyer(a, b);
             const auto tout = tout_le_journal(a);
             lot.insert(lot.begin() + 10, tout.begin(), tout.begin() + 20);
             return lot;
         }},
        {"deletions, of rows here, of rows never seen here, cascading",
         [&](Appareil& a, Appareil& b) {
             remplir(a);
             synchroniser(a, b);
             executer(a, "DELETE FROM objets WHERE id % 3 = 0; DELETE FROM membres WHERE id % 4 = 1;"
                         "DELETE FROM stock_articles WHERE id <= 10;" +
                             articles(100, 40) + "DELETE FROM stock_articles WHERE nom >= 'Eau 120';");
             return a_envoyer(a, b);
         }},
        {"mixed: local edits and deletions here, refused, waiting and repeated rows",
         [&](Appareil& a, Appareil& b) {
             remplir(a);
             synchroniser(a, b);
             // Here: a place deleted with its objects, an object edited, one
             // of a catalogue origin deleted, rows of its own.
             executer(b, "DELETE FROM habitations WHERE id = 2; UPDATE objets SET nom = 'ici' WHERE id = 1;"
                         "DELETE FROM objets WHERE origine = 'cat-10';" +
                             articles(500, 5));
             executer(a, suite(40) +
                             "INSERT INTO objets (habitation_id, genre, nom) SELECT 2, 'eau', 'chalet ' || i FROM n;"
                             "UPDATE objets SET nom = 'là-bas' WHERE id = 1;" +
                             articles(100, 40) + "INSERT INTO reglages VALUES ('y', '2');");
             auto lot = a_envoyer(a, b);
             const std::int64_t ra = entier(a.c(), "SELECT appareil FROM synchro_horloge");
             const std::string s = "\x1f";
             auto article = lot.back();
             for (const auto& l : lot)
                 if (l.tab == "stock_articles" && l.valeurs) article = l;
             article.lamport += 5;
             // The deleted origin again under another uid, among new rows: its
             // tombstone goes, as the insert trigger drops it.
             lot.insert(lot.end() - 6, vivante("u-cat", "objets", 9, ra,
                                               {{"habitation_id", Reference{uid_de(b.c(), "habitations", 1)}},
                                                {"genre", std::string("eau")},
                                                {"origine", std::string("cat-10")}}));
             lot.insert(lot.end() - 3, article);  // the same new row again, newer
             lot.push_back(vivante("u-inconnue", "pas_une_table", 5, ra, {}));
             lot.push_back(vivante("u-horloge", "stock_articles", (std::int64_t{1} << 52) + 1, ra, {}));
             lot.push_back(vivante("u-sans-genre", "objets", 9, ra, {{"nom", std::string("x")}, {"habitation_id", std::monostate{}}}));
             lot.push_back(vivante("u-orpheline", "consommations", 9, ra,
                                   {{"article_id", Reference{"jamais-vu"}}, {"quantite", 1.0}}));
             lot.push_back(effacee("u-effacee", "objets", 9, ra));
             lot.push_back(vivante("reglages" + s + "z", "reglages", 9, ra, {{"cle", std::string("z")}, {"valeur", std::string("3")}}));
             return lot;
         }},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        Appareil a("a.sqlite"), b("b.sqlite");
        const auto lot = k.preparer(a, b);
        const std::int64_t pair = entier(a.c(), "SELECT appareil FROM synchro_horloge");
        // A local edit made after the last session with the sender is kept aside when replaced.
        Copie en_bloc(b.chemin), ligne_a_ligne(b.chemin);
        const auto bilan = appliquer(en_bloc.etat->connexion, lot, pair, Pose::en_bloc);
        const auto attendu = appliquer(ligne_a_ligne.etat->connexion, lot, pair, Pose::ligne_par_ligne);
        EXPECT_GT(bilan.en_bloc, 0);
        EXPECT_EQ(attendu.en_bloc, 0);
        EXPECT_EQ(bilan.appliquees, attendu.appliquees);
        EXPECT_EQ(bilan.refusees, attendu.refusees);
        EXPECT_EQ(bilan.en_attente, attendu.en_attente);
        const auto obtenu = contenu(en_bloc.etat->connexion), voulu = contenu(ligne_a_ligne.etat->connexion);
        for (const auto& [table, lignes] : voulu) EXPECT_EQ(obtenu.at(table), lignes) << table;
    }
}

}  // namespace
}  // namespace tarvik::synchro_foyer
