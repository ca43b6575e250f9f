// The two searches through the real registry, on an archive written by
// libzim's own writer (python3-libzim) and indexed by our job.
#include <gtest/gtest.h>

#include "moteur/wikipedia/etat_wikipedia.h"
#include "moteur/wikipedia/index_wikipedia.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks title search and full-text search in process, on an archive written for each test by a
// Python script. Both read through the state registered with the command bench. Title search works
// on the bare archive, while full-text search is refused until the indexing command has run on
// that same archive, so the order of calls matters in the second test.
class RechercheWikipedia : public ::testing::Test {
protected:
    RechercheWikipedia() {
        banc.etats.enregistrer(etat);
        const auto script = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/wikipedia/ecrire_titres_libzim.py";
        const auto s = tarvik::test::lancer(tarvik::test::programme_python() + " " +
                                            tarvik::test::guillemets(script.string()) + " " +
                                            tarvik::test::guillemets((dossier / "wikipedia").string()) + " 0 2>&1");
        EXPECT_EQ(s.code, 0) << s.texte;
    }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<wikipedia::EtatWikipedia> etat = std::make_shared<wikipedia::EtatWikipedia>(dossier.chemin());
    test::BancCommandes banc;
};

TEST_F(RechercheWikipedia, TitresEnOrdreAvecLeursCles) {
    const auto r = banc.appeler("chercher_titres_wikipedia", {{"fichier", "cas.zim"}, {"texte", "albert"}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    // Compared as text, so key order counts too. Lower-case input matches both spellings, and the
    // article precedes its redirect although byte order would put the capitals first.
    EXPECT_EQ(r.texte, R"([{"chemin":"Albert_Einstein","titre":"Albert Einstein","redirige_vers":null},)"
                       R"({"chemin":"ALBERT_EINSTEIN","titre":"ALBERT EINSTEIN","redirige_vers":"Albert_Einstein"}])");
    EXPECT_EQ(banc.appeler("chercher_titres_wikipedia", {{"fichier", "cas.zim"}, {"texte", " "}}).texte, "[]");
    // Here a missing archive is an error; the indexing command gives the same sentence as a
    // result.
    EXPECT_EQ(banc.appeler("chercher_titres_wikipedia", {{"fichier", "x.zim"}, {"texte", "a"}}).erreur,
              "archive Wikipédia absente : x.zim");
    EXPECT_TRUE(banc.appeler("chercher_titres_wikipedia", {{"fichier", "cas.zim"}}).erreur);
}

TEST_F(RechercheWikipedia, TexteApresLIndexation) {
    const json args{{"fichier", "cas.zim"}, {"texte", "chaque année"}};
    // The optional error equals the sentence only if it is set, so this also proves that the call
    // failed.
    EXPECT_EQ(banc.appeler("chercher_texte_wikipedia", args).erreur, "index plein texte absent");
    ASSERT_EQ(banc.appeler("indexer_wikipedia", {{"fichier", "cas.zim"}}).texte, "null");
    const auto r = banc.appeler("chercher_texte_wikipedia", args);
    ASSERT_FALSE(r.erreur) << *r.erreur;
    // The excerpt joins two passages with a middle dot and is cut after "chaque", before the
    // second word searched for.
    EXPECT_EQ(r.texte,
              R"([{"chemin":"Citerne","titre":"Citerne","extrait":"Réserve d'eau. · Elle se nettoie chaque…"}])");
    // Punctuation in the typed text must give an empty list, not a query error.
    EXPECT_EQ(banc.appeler("chercher_texte_wikipedia", {{"fichier", "cas.zim"}, {"texte", "a ; b"}}).texte, "[]");
    EXPECT_TRUE(banc.appeler("chercher_texte_wikipedia", {{"texte", "eau"}}).erreur);
}

}  // namespace
}  // namespace tarvik::app
