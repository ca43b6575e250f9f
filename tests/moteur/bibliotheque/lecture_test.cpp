/*
 * Checks reading and searching a library index, with an encrypted personal base attached to the
 * same connection when the data folder is registered with the right key. Each test builds real
 * SQLite files in a temporary folder, registers the folder when it wants the personal base, opens
 * a connection, and compares passage ids, JSON or scores with fixed expectations. Registration has
 * to precede opening, because opening is what attaches the personal base. The ids tell the bases
 * apart: personal passages are expected from 2^40 upwards, library ones far below. The tests on
 * the fixture class share two SQL scripts; the later ones write their own rows, and the ranking
 * test takes its expected order from the SQLite shell.
 */
#include "moteur/bibliotheque/lecture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/bibliotheque.h"

namespace tarvik::bibliotheque {
namespace {

using test::DossierTemporaire;

// Lowest passage id expected from the personal base. A passage inserted there without an id is
// expected to come back as p40, the next ones as p40 + 1 and p40 + 2.
constexpr std::int64_t p40 = std::int64_t{1} << 40;

// Fills the key with consecutive bytes starting at the seed, wrapping at 256: seed 40 gives 40,
// 41, 42 and so on. Different seeds therefore give different keys, which the wrong-key case
// depends on.
Cle32 cle_de_test(std::uint8_t graine) {
    Cle32 cle;
    for (std::size_t i = 0; i < Cle32::taille; ++i) cle.data()[i] = static_cast<std::uint8_t>(graine + i);
    return cle;
}

// Keeps the order of the passages, so comparing two id lists checks the ranking as well as the
// selection.
std::vector<std::int64_t> ids(const std::vector<Passage>& passages) {
    std::vector<std::int64_t> v;
    for (const auto& p : passages) v.push_back(p.id);
    return v;
}

// A data folder holding the library of bibliotheque.sql and, once `ouvrir`
// has registered it as open, the personal base of personnel.sql.
class Bibliotheque : public ::testing::Test {
protected:
    // Runs before each test and writes both files but registers nothing. A test that skips
    // `ouvrir` therefore has a personal base on disk that stays unattached.
    void SetUp() override {
        test::creer_index_bibliotheque(donnees(), test::sql_fixture("bibliotheque.sql"));
        test::creer_base_personnelle(donnees(), cle, test::sql_fixture("personnel.sql"));
    }
    fs::path donnees() const { return dossier.chemin() / "donnees"; }
    // Call this before ouvrir_index_bibliotheque: a connection looks for the registered key while
    // it is being opened.
    void ouvrir() { chiffrement::enregistrer_dossier_protege(donnees(), &cle); }

    // As a fixture member, the folder outlives the connections, which are locals of the test
    // bodies. The standalone tests get the same effect by declaring it first.
    DossierTemporaire dossier;
    const Cle32 cle = cle_de_test(40);
};

TEST_F(Bibliotheque, AnOpenFolderAttachesThePersonalBaseAndEitherBaseIsReadById) {
    ouvrir();
    auto connexion = ouvrir_index_bibliotheque(donnees());
    ASSERT_TRUE(perso_attachee(connexion));
    // The personal id is asked for first and must come back first: the answer follows the order of
    // the request, not that of the ids or of the bases.
    const auto r = lire_passages(connexion, {{p40, 0}, {2, 0}}, 5, std::nullopt);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].titre, "Mes notes");
    EXPECT_EQ(r[1].titre, "Guide");
    // A second attachment leaves the connection as it was.
    EXPECT_NO_THROW(attacher_base_personnelle(connexion, donnees()));
}

TEST_F(Bibliotheque, ALockedUnprotectedOrWronglyKeyedFolderReadsTheLibraryAlone) {
    // Opens a new connection at each call, so that each registration state below is seen from a
    // fresh opening.
    auto seule = [&] {
        auto connexion = ouvrir_index_bibliotheque(donnees());
        EXPECT_FALSE(perso_attachee(connexion));
        return ids(rechercher_bibliotheque(connexion, "eau", std::nullopt));
    };
    EXPECT_EQ(seule(), (std::vector<std::int64_t>{4, 3, 2}));  // never registered: unprotected
    // A null key stands for a folder that is protected but locked.
    chiffrement::enregistrer_dossier_protege(donnees(), nullptr);
    EXPECT_EQ(seule(), (std::vector<std::int64_t>{4, 3, 2}));
    const Cle32 autre = cle_de_test(90);
    // Replaces the earlier registration with a key that does not match the one the base was
    // created with.
    chiffrement::enregistrer_dossier_protege(donnees(), &autre);
    EXPECT_EQ(seule(), (std::vector<std::int64_t>{4, 3, 2}));
    // Opening swallows the failed attachment and goes on with the library, whereas the direct call
    // below must report it as an Erreur.
    auto connexion = ouvrir_index_bibliotheque(donnees());
    try {
        attacher_base_personnelle(connexion, donnees());
        FAIL() << "a wrong key attached";
    } catch (const Erreur& e) {
        // Just the prefix is compared; what follows it is the detail of the failure.
        EXPECT_TRUE(std::string(e.what()).starts_with("Index des documents personnels illisible : ")) << e.what();
    }
    // A failed attachment must not leave a half-attached base behind.
    EXPECT_FALSE(perso_attachee(connexion));
}

TEST_F(Bibliotheque, AMissingIndexIsCreatedEmptySoThePersonalDocumentsAreStillFound) {
    fs::remove(donnees() / "index/pelmun.sqlite");
    ouvrir();
    auto connexion = ouvrir_index_bibliotheque(donnees());
    ASSERT_TRUE(perso_attachee(connexion));
    const auto resumes = resumes_documents(connexion);
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_EQ(resumes[0].id, "perso-notes");
    // The new library index has to be searchable at once, full-text table included, or this search
    // would throw instead of returning the personal hit.
    EXPECT_EQ(ids(rechercher_bibliotheque(connexion, "eau", std::nullopt)), (std::vector<std::int64_t>{p40}));
    // A second opening finds the file made by the first.
    EXPECT_NO_THROW(ouvrir_index_bibliotheque(donnees()));
}

TEST_F(Bibliotheque, StopWordsOnlyAnswerNothingWithoutTouchingTheFullTextIndex) {
    // Without the full-text table any statement over it would fail.
    test::shell_sql(test::shell_sqlite3, donnees() / "index/pelmun.sqlite", "DROP TABLE passages_fts;");
    auto connexion = ouvrir_index_bibliotheque(donnees());
    // Every word of the question, including the pieces around the apostrophe, is dropped, so the
    // search must return before running a statement.
    EXPECT_TRUE(rechercher_bibliotheque(connexion, "comment faire de l'a", std::nullopt).empty());
    // The control: a real word does reach the missing table and throws, which proves that the
    // empty answer above came from the early return.
    EXPECT_THROW(rechercher_bibliotheque(connexion, "eau", std::nullopt), Erreur);
}

TEST_F(Bibliotheque, ADocumentFilterKeepsItsPassagesOnly) {
    ouvrir();
    auto connexion = ouvrir_index_bibliotheque(donnees());
    // The filter applies across both bases. Unfiltered, "eau" gives four hits: one personal
    // passage and three of "guide". An unknown document gives an empty answer, not an error.
    EXPECT_EQ(ids(rechercher_bibliotheque(connexion, "eau", std::string("perso-notes"))),
              (std::vector<std::int64_t>{p40}));
    EXPECT_EQ(rechercher_bibliotheque(connexion, "eau", std::string("guide")).size(), 3u);
    EXPECT_TRUE(rechercher_bibliotheque(connexion, "eau", std::string("inconnu")).empty());
}

TEST_F(Bibliotheque, PassagesLusCarryTheirKeysInOrderAndTheirReference) {
    ouvrir();
    auto connexion = ouvrir_index_bibliotheque(donnees());
    // Comparing the dumped text pins the key order too. "id" comes before "document_id", so a JSON
    // type that sorts its keys would fail here.
    const auto json = passages_lus_json(lire_source(connexion, "guide", 12, std::nullopt));
    EXPECT_EQ(json.dump(),
              R"([{"id":2,"document_id":"guide","reference":"Guide (2021), p. 12","page":12,"langue":"fr",)"
              R"("texte":"Stocker l'eau potable : trois litres par personne et par jour."},)"
              R"({"id":3,"document_id":"guide","reference":"Guide (2021), p. 12","page":12,"langue":"fr",)"
              R"("texte":"Renouveler l'eau stockée tous les six mois."}])");
    // A passage found by article has no page and no language here: the page becomes null, while
    // the language becomes an empty string. The reference is then built from the article instead
    // of the page.
    const auto article = passages_lus_json(lire_source(connexion, "code", std::nullopt, std::string("120")));
    ASSERT_EQ(article.size(), 1u);
    EXPECT_EQ(article[0]["reference"], "Code civil, art. 120, alinéa 1");
    EXPECT_TRUE(article[0]["page"].is_null());
    EXPECT_EQ(article[0]["langue"], "");
}

TEST_F(Bibliotheque, LireSourceMatchesTheArticleItselfAndPrefersItToThePage) {
    auto connexion = ouvrir_index_bibliotheque(donnees());
    // One row per call: the page and article asked for, then the ids expected in order. The last
    // four rows put LIKE's special characters in the article, including a lone backslash, so the
    // text must be escaped before it goes into a pattern. "1%_" finds passage 10, whose article
    // really holds those characters.
    struct Cas {
        std::optional<std::int64_t> page;
        std::optional<std::string> article;
        std::vector<std::int64_t> attendu;
    } cas[] = {
        {std::nullopt, "12", {5, 6}},  // LIKE ignores ASCII case: "Art. 12," too; never 120
        {12, "120", {7}},              // the article wins over the page
        {12, std::nullopt, {5}},
        {99, std::nullopt, {}},
        {std::nullopt, "%", {}},       // wildcards match themselves only
        {std::nullopt, "1_", {}},
        {std::nullopt, "1%_", {10}},
        {std::nullopt, "1\\", {}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ids(lire_source(connexion, "code", c.page, c.article)), c.attendu) << c.article.value_or("-");
    // With neither a page nor an article there is nothing to select by, so the call must throw
    // rather than return the whole document.
    try {
        lire_source(connexion, "code", std::nullopt, std::nullopt);
        FAIL();
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Indiquez une page ou un article.");
    }
}

TEST_F(Bibliotheque, LireSuiteStaysInItsDocumentAndReadsThePersonalBase) {
    ouvrir();
    auto connexion = ouvrir_index_bibliotheque(donnees());
    // The expected lists fit a window of three ids on either side, cut down to the document.
    // Around 6 that is 3 to 9, of which "guide" owns 3, 4, 8 and 9; passage 6 itself belongs to
    // "code", so the centre need not be in the document.
    EXPECT_EQ(ids(lire_suite(connexion, "guide", 1)), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(ids(lire_suite(connexion, "guide", 6)), (std::vector<std::int64_t>{3, 4, 8, 9}));
    EXPECT_EQ(ids(lire_suite(connexion, "perso-notes", p40 + 1)), (std::vector<std::int64_t>{p40, p40 + 1, p40 + 2}));
    // At the ends of the 64-bit range, adding to or subtracting from the id would overflow, which
    // is undefined for signed integers. Both calls must simply find nothing.
    EXPECT_TRUE(lire_suite(connexion, "guide", std::numeric_limits<std::int64_t>::max()).empty());
    EXPECT_TRUE(lire_suite(connexion, "guide", std::numeric_limits<std::int64_t>::min()).empty());
}

TEST_F(Bibliotheque, DocumentsSortByDomainThenTitleWithEmptyFieldsAndCounts) {
    ouvrir();
    auto connexion = ouvrir_index_bibliotheque(donnees());
    // "Mes notes" precedes "Guide" because "foyer" sorts before "survie": the domain outranks the
    // title, and personal documents are merged into the same order. A document without passages is
    // still listed with 0. A missing publisher or language gives an empty string, a missing year
    // gives null.
    EXPECT_EQ(resumes_documents_json(resumes_documents(connexion)).dump(),
              R"([{"id":"vide","titre":"Aucun passage","editeur":"X","annee":1999,"langue":"en","domaine":"autres","passages":0},)"
              R"({"id":"code","titre":"Code civil","editeur":"","annee":null,"langue":"","domaine":"droit","passages":4},)"
              R"({"id":"perso-notes","titre":"Mes notes","editeur":"","annee":2024,"langue":"fr","domaine":"foyer","passages":3},)"
              R"({"id":"guide","titre":"Guide","editeur":"Éditions du Test","annee":2021,"langue":"fr","domaine":"survie","passages":6}])");
}

TEST_F(Bibliotheque, TheHybridSearchRanksWordsOverBothBasesAsTheLibrarySearchDoes) {
    ouvrir();
    auto connexion = ouvrir_index_bibliotheque(donnees());
    // With no vectors to compare, the words alone decide the ranking, so the result must equal the
    // plain search. The limit of 10 is above the four hits and cuts nothing.
    const auto hybride = rechercher_passages(connexion, {}, "eau", {}, 10);
    EXPECT_EQ(ids(hybride), ids(rechercher_bibliotheque(connexion, "eau", std::nullopt)));
    EXPECT_EQ(hybride.size(), 4u);
}

TEST(BibliothequeVecteurs, StoredVectorsComeFromBothBases) {
    DossierTemporaire dossier;
    const fs::path donnees = dossier.chemin() / "donnees";
    const Cle32 cle = cle_de_test(77);
    // Vectors are stored as raw 32-bit floats, four bytes each: the first passage holds one float,
    // expected as 1.0. The second has NULL and must be left out of the result.
    test::creer_index_bibliotheque(
        donnees, "INSERT INTO documents (id, titre) VALUES ('g', 'G');\n"
                 "INSERT INTO passages (id, document_id, texte, vecteur) VALUES (1, 'g', 'a', X'0000803F'),"
                 " (2, 'g', 'b', NULL);\n");
    // The blob has nine bytes: two floats, expected as 2.0 and -1.5, and one stray byte that must
    // be ignored rather than read as part of a third value. The row gives no id, so the base
    // assigns p40.
    test::creer_base_personnelle(donnees, cle,
                                 "INSERT INTO documents (id, titre) VALUES ('perso-a', 'A');\n"
                                 "INSERT INTO passages (document_id, texte, vecteur) VALUES ('perso-a', 'c', "
                                 "X'000000400000C0BF01');\n");
    chiffrement::enregistrer_dossier_protege(donnees, &cle);
    auto connexion = ouvrir_index_bibliotheque(donnees);
    const auto v = lire_vecteurs(connexion);
    ASSERT_EQ(v.size(), 2u);
    // Exact comparison works because 1.0, 2.0 and -1.5 have exact binary representations.
    EXPECT_EQ(v[0], (VecteurStocke{1, {1.0f}}));
    EXPECT_EQ(v[1], (VecteurStocke{p40, {2.0f, -1.5f}}));
}

// Hits in both bases, each text of its own length so that no two bm25
// values are equal: the answer is the 30 best of the two shells' own
// bm25 values, merged.
TEST(BibliothequeLigatures, EitherSpellingOfALigatureFindsTheOtherInBothBases) {
    DossierTemporaire dossier;
    const fs::path donnees = dossier.chemin() / "donnees";
    const Cle32 cle = cle_de_test(5);
    // The full-text table is filled by hand from the passages, so that statement must come last.
    // Its rowid is the passage id, which is how a hit leads back to its passage.
    test::creer_index_bibliotheque(donnees,
                                   "INSERT INTO documents (id, titre) VALUES ('guide', 'Guide');\n"
                                   "INSERT INTO passages (id, document_id, texte) VALUES "
                                   "(1, 'guide', 'Le cœur pompe le sang.'), (2, 'guide', 'Un œuf de poule.'), "
                                   "(3, 'guide', 'L''oeil sans ligature.'), (4, 'guide', 'Les fables d''Æsope.'), "
                                   "(5, 'guide', 'Une Straße de Berlin.'), (6, 'guide', 'La poésie lyrique.');\n"
                                   "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n");
    test::creer_base_personnelle(donnees, cle,
                                 "INSERT INTO documents (id, titre) VALUES ('perso-a', 'A');\n"
                                 "INSERT INTO passages (document_id, texte) VALUES ('perso-a', 'Ma sœur aînée.');\n"
                                 "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n");
    chiffrement::enregistrer_dossier_protege(donnees, &cle);
    auto connexion = ouvrir_index_bibliotheque(donnees);
    // Each question must find its passage whichever way the ligature is written in the question or
    // in the text: "œil" finds the stored "oeil", and "strasse" finds "Straße". "poesie" guards
    // the opposite case: its "oe" is not a ligature in "poésie" and must still match. "zzzabsent"
    // checks that an unknown word finds nothing.
    const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cas{
        {"coeur", {1}},  {"CŒUR", {1}},    {"oeuf", {2}},      {"œuf", {2}},    {"œil", {3}},
        {"oeil", {3}},   {"aesope", {4}},  {"Æsope", {4}},     {"strasse", {5}}, {"Straße", {5}},
        {"poesie", {6}}, {"soeur", {p40}}, {"sœur", {p40}},    {"sang", {1}},    {"zzzabsent", {}},
    };
    for (const auto& [question, attendu] : cas)
        EXPECT_EQ(ids(rechercher_bibliotheque(connexion, question, std::nullopt)), attendu) << question;
}

TEST(BibliothequeClassement, PersonalAndLibraryHitsInterleaveByTheShellsBm25) {
    DossierTemporaire dossier;
    const fs::path donnees = dossier.chemin() / "donnees";
    const Cle32 cle = cle_de_test(3);
    // Builds n passages that all contain "citerne", padded with 2 * i + decalage filler words, and
    // a second "citerne" when i is a multiple of 3. With decalage 0, i = 3 gives 2 + 6 = 8 words;
    // with decalage 1, i = 1 gives 1 + 3 = 4. Library rows get ids from 100 upwards, while
    // personal rows leave the id to their base.
    auto textes = [](int n, int decalage, const std::string& document, bool avec_id) {
        std::string sql;
        for (int i = 0; i < n; ++i) {
            std::string texte = "citerne";
            for (int j = 0; j < 2 * i + decalage; ++j) texte += " remplissage";
            if (i % 3 == 0) texte += " citerne";
            sql += avec_id ? "INSERT INTO passages (id, document_id, texte) VALUES (" + std::to_string(100 + i) + ", '" +
                                 document + "', '" + texte + "');\n"
                           : "INSERT INTO passages (document_id, texte) VALUES ('" + document + "', '" + texte + "');\n";
        }
        return sql + "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n";
    };
    test::creer_index_bibliotheque(donnees, "INSERT INTO documents (id, titre) VALUES ('guide', 'Guide');\n" +
                                                textes(25, 0, "guide", true));
    test::creer_base_personnelle(donnees, cle, "INSERT INTO documents (id, titre) VALUES ('perso-a', 'A');\n" +
                                                   textes(20, 1, "perso-a", false));
    chiffrement::enregistrer_dossier_protege(donnees, &cle);

    // The reference values come from the shell, run on each file separately, so they do not depend
    // on the code under test.
    const std::string requete = "SELECT rowid, bm25(passages_fts) FROM passages_fts WHERE passages_fts MATCH 'citerne';\n";
    std::vector<std::pair<double, std::int64_t>> attendu;
    // Parses lines of the form "rowid|bm25". ASSERT_NE leaves only this lambda when it fails, so
    // the count checked after both calls also catches an incomplete reading.
    auto lire = [&](const std::string& sortie) {
        std::istringstream flux(sortie);
        for (std::string ligne; std::getline(flux, ligne);) {
            const auto barre = ligne.find('|');
            ASSERT_NE(barre, std::string::npos) << sortie;
            // The score goes first in the pair so that the sort below orders by bm25. FTS5 gives
            // better matches lower values, so ascending order puts the best first.
            attendu.emplace_back(std::stod(ligne.substr(barre + 1)), std::stoll(ligne.substr(0, barre)));
        }
    };
    lire(test::requete_shell(donnees / "index/pelmun.sqlite", requete));
    // The personal file is encrypted, so the shell needs the key in hexadecimal to read it.
    lire(test::requete_shell(donnees / "import-personnel/index.sqlite", requete, chiffrement::cle_sqlcipher_hex(cle)));
    // 25 library passages and 20 personal ones. Stopping here on a mismatch also keeps the loop
    // over the first 30 within bounds.
    ASSERT_EQ(attendu.size(), 45u);
    std::sort(attendu.begin(), attendu.end());
    std::vector<std::int64_t> meilleurs;
    for (std::size_t i = 0; i < 30; ++i) meilleurs.push_back(attendu[i].second);

    auto connexion = ouvrir_index_bibliotheque(donnees);
    // The capital letter checks in passing that case does not matter: the texts hold "citerne".
    const auto r = rechercher_bibliotheque(connexion, "Citerne", std::nullopt);
    EXPECT_EQ(ids(r), meilleurs);
    ASSERT_EQ(r.size(), 30u);
    // The score is the negated bm25 value, so a higher score means a better match.
    EXPECT_NEAR(r[0].score, -attendu[0].first, 1e-6);
    // With 30 distinct hits, neither base can fill the answer alone: the library has 25 passages
    // and the personal base 20.
    EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](const Passage& p) { return p.id >= p40; }));
    EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](const Passage& p) { return p.id < p40; }));
}

}  // namespace
}  // namespace tarvik::bibliotheque
