#include "moteur/bibliotheque/recherche.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/vecteurs_aleatoires.h"

namespace tarvik::bibliotheque {
namespace {

using test::DossierTemporaire;

Passage passage(std::int64_t id, std::string document, float score, std::string texte = "texte") {
    Passage p;
    p.id = id;
    p.document_id = std::move(document);
    p.titre = "Titre";
    p.texte = std::move(texte);
    p.score = score;
    return p;
}

std::vector<std::uint8_t> octets_de(const std::vector<float>& v) {
    std::vector<std::uint8_t> o;
    for (float f : v) {
        const auto bits = std::bit_cast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return o;
}

TEST(DecoderVecteur, TrailingBytesAreIgnoredAndFloatsAreLittleEndian) {
    EXPECT_EQ(decoder_vecteur(std::vector<std::uint8_t>(4097, 0)).size(), 1024u);
    EXPECT_TRUE(decoder_vecteur({}).empty());
    auto o = octets_de({1.5f, -2.0f});
    o.push_back(0x7F);
    EXPECT_EQ(decoder_vecteur(o), (std::vector<float>{1.5f, -2.0f}));
}

TEST(ExpressionFts, KeepsQuotedWordsOfThreeCharactersOutsideTheStopList) {
    struct Cas {
        const char* question;
        std::optional<std::string> attendu;
    } cas[] = {
        {"comment faire", std::nullopt},
        {"où trouver de l'eau potable", R"("trouver" OR "eau" OR "potable")"},
        {"appeler le 112", R"("appeler" OR "112")"},
        {"ÉTÉ chaud, été froid : \"NEAR\" OR", R"("été" OR "chaud" OR "été" OR "froid" OR "near")"},
        {"a-b c'd ?!", std::nullopt},
        // The pack's tokenizer keeps ligatures: both spellings are asked.
        {"Cœur et oeuf", R"("cœur" OR "coeur" OR "oeuf" OR "œuf")"},
        {"Straße", R"("straße" OR "strasse")"},
        {"", std::nullopt},
    };
    for (const auto& c : cas) EXPECT_EQ(expression_fts(c.question), c.attendu) << c.question;
}

TEST(PlusProchesVecteurs, DotProductOverTheCommonPrefixWithStableTies) {
    const std::vector<VecteurStocke> v = {
        {10, {1, 0, 9}},  // 1 on the common prefix
        {11, {2}},        // 2
        {12, {}},         // no common component: 0
        {13, {1, 0}},     // 1, after 10
        {14, {-1, 5}},    // -1
    };
    const std::vector<float> q = {1, 0};
    EXPECT_EQ(plus_proches_vecteurs(v, q, 10), (std::vector<std::int64_t>{11, 10, 13, 12, 14}));
    EXPECT_EQ(plus_proches_vecteurs(v, q, 2), (std::vector<std::int64_t>{11, 10}));
    EXPECT_TRUE(plus_proches_vecteurs(v, q, 0).empty());
}

// numpy's product and argpartition, over the same values.
const std::string numpy_brute_force = std::string(test::numpy_vecteurs) +
                                      "print(' '.join(str(1000 + int(i)) for i in top_k(m, q)))\n";

TEST(PlusProchesVecteurs, EqualsANumpyBruteForceOn200000Vectors) {
    const auto verifie = test::lancer(test::programme_python() + " -c 'import numpy'");
    ASSERT_EQ(verifie.code, 0) << "python3-numpy missing: run scripts/installer";
    const auto v = test::vecteurs_aleatoires(200000, 1024, 1000);
    const auto q = test::question_aleatoire(200000, 1024);
    DossierTemporaire dossier;
    const auto script = dossier.ecrire("brute.py", numpy_brute_force);
    const auto sortie = test::lancer(test::programme_python() + " " + test::guillemets(script.string()));
    ASSERT_EQ(sortie.code, 0);
    std::vector<std::int64_t> attendu;
    std::istringstream flux(sortie.texte);
    for (std::int64_t id = 0; flux >> id;) attendu.push_back(id);
    ASSERT_EQ(attendu.size(), 40u);
    EXPECT_EQ(plus_proches_vecteurs(v, q, 40), attendu);
}

TEST(ClasserPassages, WikipediaBelowZeroGoesTheRestDropsByTwoAndTwoAtMostStay) {
    std::vector<Passage> a = {passage(-1, "wikipedia:2024:fr.zim#A", -0.1f), passage(-2, "wikipedia:2024:fr.zim#B", 0),
                              passage(5, "guide", -5), passage(-3, "wikipedia:x", std::nanf(""))};
    classer_passages(a);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].id, -2);
    EXPECT_FLOAT_EQ(a[0].score, -2.0f);
    EXPECT_EQ(a[1].id, 5);
    EXPECT_FLOAT_EQ(a[1].score, -5.0f);

    std::vector<Passage> b = {passage(-1, "wikipedia:a", 3), passage(-2, "wikipedia:b", 2),
                              passage(-3, "wikipedia:c", 1), passage(7, "guide", 0.5f)};
    classer_passages(b);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].id, -1);
    EXPECT_FLOAT_EQ(b[0].score, 1.0f);
    EXPECT_EQ(b[1].id, 7);
    EXPECT_EQ(b[2].id, -2);
    EXPECT_FLOAT_EQ(b[2].score, 0.0f);
    // "wikipedi" is too short to be Wikipedia's.
    EXPECT_FALSE(est_passage_wikipedia(passage(1, "wikipedi", 0)));
    EXPECT_TRUE(est_passage_wikipedia(passage(1, "wikipedia:", 0)));
}

// A text of `n` distinct words of 5 letters, `communs` of them shared with
// the text of the same call with another `graine`.
std::string mots_de(int n, int communs, char graine) {
    std::string t;
    for (int i = 0; i < n; ++i) {
        const char c = i < communs ? 'c' : graine;
        t += std::string("mot") + c + static_cast<char>('a' + i % 26) + static_cast<char>('a' + i / 26) + " ";
    }
    return t;
}

TEST(DedoublonnerPassages, DuplicatesNeedTenWordsAndSeventyPerCentInCommon) {
    struct Cas {
        int mots_a, mots_b, communs;
        bool doublon;
    } cas[] = {{10, 12, 7, true}, {10, 12, 6, false}, {9, 9, 9, false}, {12, 10, 7, true}};
    for (const auto& c : cas) {
        auto a = passage(1, "a", 2, mots_de(c.mots_a, c.communs, 'x'));
        auto b = passage(100, "b", 1, mots_de(c.mots_b, c.communs, 'y'));
        EXPECT_EQ(dedoublonner_passages({a, b}, 10).size(), c.doublon ? 1u : 2u)
            << c.mots_a << "/" << c.mots_b << " with " << c.communs;
    }
}

TEST(DedoublonnerPassages, TheLaterYearTakesThePlaceWithTheScoreOfTheKeptOne) {
    auto ancien = passage(1, "a", 3, mots_de(12, 12, 'x'));
    ancien.annee = 2010;
    auto recent = passage(200, "b", 1, mots_de(12, 12, 'x'));
    recent.annee = 2020;
    auto sans_annee = passage(300, "c", 0.5f, mots_de(12, 12, 'x'));
    const auto r = dedoublonner_passages({ancien, recent, sans_annee}, 10);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].id, 200);
    EXPECT_FLOAT_EQ(r[0].score, 3.0f);
}

TEST(DedoublonnerPassages, AnEntryTakesInOneNeighbourAndTheLimitAndCapHold) {
    auto p42 = passage(42, "guide", 3, "quarante deux");
    auto p43 = passage(43, "guide", 2, "quarante trois");
    auto p41 = passage(41, "guide", 1, "quarante et un");
    for (auto* p : {&p42, &p43, &p41}) p->page = 7;
    const auto r = dedoublonner_passages({p41, p43, p42}, 10);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].id, 42);
    EXPECT_EQ(r[0].texte, "quarante deux quarante trois");
    EXPECT_FLOAT_EQ(r[0].score, 3.0f);
    EXPECT_EQ(r[1].id, 41);

    // Another page, or another anchor, is not a neighbour.
    auto autre_page = p43;
    autre_page.page = 8;
    EXPECT_EQ(dedoublonner_passages({p42, autre_page}, 10).size(), 2u);

    EXPECT_TRUE(dedoublonner_passages({p42, p43}, 0).empty());

    std::vector<Passage> six;
    for (int i = 0; i < 6; ++i) six.push_back(passage(10 * i, "guide", static_cast<float>(10 - i)));
    six.push_back(passage(1000, "autre", 0));
    const auto plafonne = dedoublonner_passages(six, 10);
    ASSERT_EQ(plafonne.size(), 5u);
    EXPECT_EQ(plafonne.back().id, 1000);
}

TEST(JoindreTextes, OverlapOfFortyBytesOrMoreAtWordBoundariesIsDropped) {
    std::string fin;
    while (fin.size() < 200) fin += "mot" + std::to_string(fin.size()) + " ";
    fin.pop_back();  // 200 bytes or so, ending with a word
    const std::string a = "Début du texte " + fin;
    const std::string b = fin + " et la suite.";
    EXPECT_EQ(joindre_textes(a, b), a + " et la suite.");
    EXPECT_EQ(joindre_textes("court", "texte"), "court texte");
    // Inside a word the overlap does not count.
    const std::string x = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    const std::string y = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbccc suite";
    EXPECT_EQ(joindre_textes(x, y), x + " " + y);
    // A whole text repeated counts, and a no-break space is white space.
    const std::string z = std::string(45, 'z');
    EXPECT_EQ(joindre_textes("avant\u00a0" + z, z + "\u00a0après"), "avant\u00a0" + z + "\u00a0après");
    EXPECT_EQ(joindre_textes(z, z), z);
}

TEST(WikipediaEnFin, LibraryFirstEachInItsOrder) {
    std::vector<Passage> v = {passage(-1, "wikipedia:a", 0), passage(1, "g", 0), passage(-2, "wikipedia:b", 0),
                              passage(2, "g", 0)};
    wikipedia_en_fin(v);
    std::vector<std::int64_t> ids;
    for (const auto& p : v) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, -1, -2}));
}

class Recherche : public ::testing::Test {
protected:
    void SetUp() override {
        connexion.executer(
            "INSERT INTO documents (id, titre) VALUES ('a', 'A'), ('b', 'B'), ('c', 'C');");
        // Ten passages of a, two of b, one of c; only passage 1 says "citerne".
        for (int i = 1; i <= 13; ++i) {
            const std::string doc = i <= 10 ? "a" : i <= 12 ? "b" : "c";
            const std::string texte = i == 1 ? "citerne de pluie" : "texte numéro " + std::to_string(i);
            connexion.preparer("INSERT INTO passages (id, document_id, texte) VALUES (?1, ?2, ?3)")
                .lier(1, std::int64_t{i})
                .lier(2, doc)
                .lier(3, texte)
                .pas();
        }
        connexion.executer("INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;");
    }
    DossierTemporaire dossier;
    base::Connexion connexion = ouvrir_index_passages(dossier / "index/pelmun.sqlite");
};

TEST_F(Recherche, BothHalvesFirstScoresTwoOver61AndOneHalfOneOver61) {
    // Passage 1 is first by words and by vector; 2 is second by vector.
    const std::vector<VecteurStocke> vecteurs = {{2, {0.5f}}, {1, {1.0f}}};
    const auto r = rechercher_passages(connexion, vecteurs, "citerne", std::vector<float>{1.0f}, 10);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].id, 1);
    EXPECT_FLOAT_EQ(r[0].score, 2.0f / 61);
    EXPECT_EQ(r[1].id, 2);
    EXPECT_FLOAT_EQ(r[1].score, 1.0f / 62);
    const auto seul = rechercher_passages(connexion, {}, "citerne", {}, 10);
    ASSERT_EQ(seul.size(), 1u);
    EXPECT_FLOAT_EQ(seul[0].score, 1.0f / 61);
}

TEST_F(Recherche, FourPerDocumentThenTheNextDocumentsInScoreOrder) {
    std::vector<VecteurStocke> vecteurs;
    for (int i = 1; i <= 13; ++i) vecteurs.push_back({i, {static_cast<float>(100 - i)}});
    // Stop words only: ranked by vectors alone.
    const auto r = rechercher_passages(connexion, vecteurs, "comment faire", std::vector<float>{1.0f}, 6);
    std::vector<std::int64_t> ids;
    for (const auto& p : r) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 4, 11, 12}));
}

TEST_F(Recherche, AStaleCandidateIsSkippedButAMissingDocumentFails) {
    const auto r = lire_passages(connexion, {{999, 1}, {2, 0.5f}}, 5, std::nullopt);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].id, 2);
    EXPECT_FLOAT_EQ(r[0].score, 0.5f);
    EXPECT_EQ(r[0].titre, "A");
    EXPECT_FALSE(r[0].annee);
    EXPECT_EQ(r[0].langue, "");

    connexion.executer("PRAGMA foreign_keys = OFF; DELETE FROM documents WHERE id = 'c';");
    EXPECT_THROW(lire_passages(connexion, {{13, 1}}, 5, std::nullopt), Erreur);
    EXPECT_TRUE(lire_passages(connexion, {{2, 1}}, 0, std::nullopt).empty());
}

TEST(IndexPersonnel, TheFirstPersonalPassageIsTwoToTheForty) {
    DossierTemporaire dossier;
    Cle32 cle;
    cle.data()[0] = 7;
    auto perso = ouvrir_index_personnel(dossier.chemin(), cle);
    perso.executer("INSERT INTO documents (id, titre) VALUES ('perso-a', 'A');"
                   "INSERT INTO passages (document_id, texte) VALUES ('perso-a', 'un'), ('perso-a', 'deux');");
    auto r = perso.preparer("SELECT min(id), max(id) FROM passages");
    ASSERT_TRUE(r.pas());
    EXPECT_EQ(r.entier(0), std::int64_t{1} << 40);
    EXPECT_EQ(r.entier(1), (std::int64_t{1} << 40) + 1);
}

}  // namespace
}  // namespace tarvik::bibliotheque
