// The encyclopaedia's listing and indexing commands through the real
// registry, on archives written by libzim's own writer (python3-libzim).
#include <gtest/gtest.h>

#include "moteur/wikipedia/etat_wikipedia.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Drives the listing, indexing and stopping commands in process, on archives that a Python script
// writes afresh into a temporary folder for each test. The fixture registers one shared state with
// the command bench, so a test can call commands and also alter that state directly. Answers come
// back from the call itself, while progress events pile up in the recording bridge and are read
// afterwards.
class CommandesWikipedia : public ::testing::Test {
protected:
    CommandesWikipedia() {
        banc.etats.enregistrer(etat);
        const auto script = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/wikipedia/ecrire_index_libzim.py";
        const auto s = tarvik::test::lancer(tarvik::test::programme_python() + " " +
                                            tarvik::test::guillemets(script.string()) + " " +
                                            tarvik::test::guillemets((dossier / "wikipedia").string()) +
                                            " 40 2>&1");
        // EXPECT, since ASSERT returns from its function and a constructor does not allow that;
        // after a failed script the test body still runs.
        EXPECT_EQ(s.code, 0) << s.texte;
    }
    std::vector<std::string> evenements() {
        std::vector<std::string> textes;
        for (const auto& t : static_cast<test::PontEnregistreur&>(*banc.pont).textes_evenements) textes.push_back(t);
        return textes;
    }

    // Declared before etat, which is built from its path; members die in reverse order, so the
    // folder outlives both the state and the bench.
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<wikipedia::EtatWikipedia> etat = std::make_shared<wikipedia::EtatWikipedia>(dossier.chemin());
    test::BancCommandes banc;
};

TEST_F(CommandesWikipedia, IndexerRepondNullEtSignaleChaqueEtape) {
    EXPECT_EQ(banc.appeler("arreter_indexation_wikipedia").texte, "null") << "no job: no effect";
    EXPECT_EQ(banc.appeler("indexer_wikipedia", {{"fichier", "images.zim"}}).texte, "null");
    // Read without any wait: the job must have ended by the time the command answers.
    const auto textes = evenements();
    ASSERT_EQ(textes.size(), 3u);
    EXPECT_EQ(textes.front(), R"({"fichier":"images.zim","fait":0,"total":1,"termine":false,"erreur":null})");
    EXPECT_EQ(textes.back(), R"({"fichier":"images.zim","fait":1,"total":1,"termine":true,"erreur":null})");

    const auto livres = banc.appeler("livres_wikipedia");
    ASSERT_FALSE(livres.erreur) << *livres.erreur;
    ASSERT_EQ(livres.resultat->size(), 4u);
    EXPECT_EQ((*livres.resultat)[2]["fichier"], "images.zim");
    EXPECT_EQ((*livres.resultat)[2]["index"]["etat"], "complet");
    EXPECT_EQ((*livres.resultat)[2]["index"]["articles"], 1);
}

TEST_F(CommandesWikipedia, LesRefusSontLaReponseSansEvenement) {
    // The second name would resolve to the existing images.zim and is still refused. In the third,
    // CR and LF each become U+FFFD and the name is cut at 40 characters: 4 up to the b, then 36 c,
    // then the ellipsis.
    for (const auto& [fichier, texte] : std::vector<std::pair<std::string, std::string>>{
             {"absente.zim", "archive Wikipédia absente : absente.zim"},
             {"../wikipedia/images.zim", "archive Wikipédia absente : ../wikipedia/images.zim"},
             {"a\r\nb" + std::string(50, 'c') + ".zim",
              "archive Wikipédia absente : a\uFFFD\uFFFDb" + std::string(36, 'c') + "…"}}) {
        const auto r = banc.appeler("indexer_wikipedia", {{"fichier", fichier}});
        ASSERT_FALSE(r.erreur) << *r.erreur;
        EXPECT_EQ(*r.resultat, json(texte));
    }
    {
        // Stands in for a running job on another archive; the braces release the lock before the
        // command runs on the same state.
        std::lock_guard v(etat->verrou_en_cours);
        etat->en_cours = "grand.zim";
    }
    EXPECT_EQ(*banc.appeler("indexer_wikipedia", {{"fichier", "images.zim"}}).resultat,
              json("une indexation est déjà en cours"));
    EXPECT_TRUE(evenements().empty());
    // A missing argument is an error, unlike the refusals above, which are results.
    EXPECT_TRUE(banc.appeler("indexer_wikipedia", json::object()).erreur);
}

}  // namespace
}  // namespace tarvik::app
