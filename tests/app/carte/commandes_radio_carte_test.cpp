// The radio planning commands through the real registry: the preset comes
// from the settings, the answers keep their keys in order, bad arguments
// and missing relief are refused with their sentences.
#include <gtest/gtest.h>

#include "app/commandes/langue.h"

#include "app/parametres/etat_parametres.h"
#include "moteur/carte/relief.h"
#include "moteur/carte/vue.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// Runs the link and coverage commands on a bench whose settings carry a chosen radio preset and
// whose relief folder holds a single square. Stations inside that square are computed and those
// outside it are left out, which lets the tests tell a partial answer from a refusal. Stations are
// given as longitude then latitude. Answers are checked both as values and as raw text, because
// the order of the keys counts.
struct BancRadioCarte : test::BancCommandes {
    explicit BancRadioCarte(const std::string& prereglage) {
        auto p = Parametres::par_defaut();
        p.messagerie.prereglage = prereglage;
        etats.enregistrer(std::make_shared<EtatParametres>(dossier / "parametres.json", dossier / "parametres-personnels.json", p));
        etats.enregistrer(relief_);
        // An empty file is enough for the square from 46 N, 2 E to count as installed: stations at
        // 2.5 E are computed, those at 5.5 E are not.
        dossier.ecrire("carte/relief/N46/N46E002.mer", "");
    }
    // Must stay declared before relief_, whose initialiser takes its path from it.
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<carte::Relief> relief_ = std::make_shared<carte::Relief>(dossier / "carte/relief");
};

TEST(CommandesRadioCarte, Liaisons) {
    BancRadioCarte banc("long-slow");
    // Ten kilometres turned into degrees of latitude, which puts the second station due north of
    // the first.
    const double nord = 46.2 + 10000 * carte::degres_par_metre;
    const auto r = banc.appeler("liaisons_radio", {{"postes", {{2.5, 46.2}, {2.5, nord}, {5.5, 46.5}}}, {"hauteurM", 1.5}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    // Three stations could give three pairs, but the one at 5.5 E has no relief, so only the link
    // from 0 to 1 remains.
    ASSERT_EQ(r.resultat->size(), 1u);
    // The long-slow budget: 22 + 137.03 dB, less the plane-earth loss of 152.956 dB.
    EXPECT_NEAR((*r.resultat)[0]["marge_db"].get<double>(), 22 + 137.03089986991944 - 152.956, 0.001);
    EXPECT_TRUE(r.texte.starts_with(R"([{"de":0,"vers":1,"distance_km":)")) << r.texte;
    EXPECT_NE(r.texte.find(R"(,"obstacle":null})"), std::string::npos);
    // No station is not an error here, unlike in the coverage command, which refuses an empty
    // list.
    EXPECT_EQ(banc.appeler("liaisons_radio", {{"postes", json::array()}, {"hauteurM", 2}}).texte, "[]");

    for (const json& mauvais : {json{{2.5, 46.2}, {2.5}}, json{{2.5, 46.2, 3}}, json{{"2.5", 46.2}}, json("2.5,46.2"),
                                json{2.5, 46.2}})
        EXPECT_TRUE(banc.appeler("liaisons_radio", {{"postes", mauvais}, {"hauteurM", 2}}).erreur) << mauvais;
    // The stations are valid, so the missing antenna height alone explains the refusal.
    EXPECT_TRUE(banc.appeler("liaisons_radio", {{"postes", {{2.5, 46.2}, {2.5, 46.3}}}}).erreur);

    // The pairs grow as the square of the stations: 32 at most, one more refused in a sentence.
    json postes = json::array();
    // Steps of 0.0001 degree keep all the stations inside the installed square, so none is dropped
    // and the full 32 x 31 / 2 = 496 links are expected.
    for (int i = 0; i < 32; ++i) postes.push_back({2.5 + i * 1e-4, 46.2});
    const auto trente_deux = banc.appeler("liaisons_radio", {{"postes", postes}, {"hauteurM", 2}});
    ASSERT_TRUE(trente_deux.resultat) << *trente_deux.erreur;
    EXPECT_EQ(trente_deux.resultat->size(), 32u * 31 / 2);
    // This one is inside the square too, so the refusal can only come from the count.
    postes.push_back({2.6, 46.2});
    EXPECT_EQ(banc.appeler("liaisons_radio", {{"postes", postes}, {"hauteurM", 2}}).erreur,
              "Trop de postes pour les liaisons radio : 32 au plus.");
}

TEST(CommandesRadioCarte, Couverture) {
    BancRadioCarte banc("Long-Slow");
    // The height of 250 m comes back as 100.0 in the assumptions: it is capped, not refused. The
    // second station lies outside the relief and is counted in postes_ignores.
    const json arguments = {{"postes", {{2.5, 46.5}, {5.5, 46.5}}}, {"hauteurM", 250}, {"rayonKm", 0.5}};
    const auto r = banc.appeler("couverture_radio", arguments);
    ASSERT_TRUE(r.resultat) << *r.erreur;
    const auto& c = *r.resultat;
    EXPECT_EQ(c["postes_ignores"], 1);
    // The margins are one flat list with a value for each cell of the grid, so the size must be
    // width times height.
    EXPECT_EQ(c["marges"].size(), c["largeur"].get<std::size_t>() * c["hauteur"].get<std::size_t>());
    // Another case is another preset: the long-fast sensitivity, the text kept.
    EXPECT_NE(r.texte.find(R"("hypotheses":{"prereglage":"Long-Slow","frequence_mhz":869.525,"puissance_dbm":22.0,)"
                                      R"("sensibilite_dbm":-131.52059991327963,"hauteur_antenne_m":100.0},"postes_ignores":1})"),
              std::string::npos);
    EXPECT_TRUE(r.texte.starts_with(R"({"nord_ouest":)"));
    // Presence is checked first because find returns npos for a missing key, which would make the
    // order comparisons below misleading.
    for (const auto* avant_apres : {"\"pas_lon\"", "\"pas_lat\"", "\"largeur\"", "\"hauteur\"", "\"marges\"", "\"hypotheses\"",
                                    "\"postes_ignores\""})
        EXPECT_NE(r.texte.find(avant_apres), std::string::npos);
    EXPECT_LT(r.texte.find("\"largeur\""), r.texte.find("\"marges\""));
    EXPECT_LT(r.texte.find("\"marges\""), r.texte.find("\"hypotheses\""));
    EXPECT_LT(r.texte.find("\"hypotheses\""), r.texte.find("\"postes_ignores\""));

    EXPECT_EQ(banc.appeler("couverture_radio", {{"postes", json::array()}, {"hauteurM", 2}, {"rayonKm", 5}}).erreur,
              "Aucun poste positionné.");
    // A station without relief is merely counted when another one can be computed; when none is
    // left, the command refuses with this sentence.
    EXPECT_EQ(banc.appeler("couverture_radio", {{"postes", {{5.5, 46.5}}}, {"hauteurM", 2}, {"rayonKm", 5}}).erreur,
              "Pas de relief installé à l'emplacement des postes : installez le pack de relief de la région depuis la "
              "page Packs.");
    // An English page reads them in English.
    regler_langue_interface(Langue::anglais);
    // Both answers are taken before French is set again, and compared only afterwards.
    const auto sans_poste = banc.appeler("couverture_radio", {{"postes", json::array()}, {"hauteurM", 2}, {"rayonKm", 5}}).erreur;
    const auto sans_relief = banc.appeler("couverture_radio", {{"postes", {{5.5, 46.5}}}, {"hauteurM", 2}, {"rayonKm", 5}}).erreur;
    regler_langue_interface(Langue::francais);
    EXPECT_EQ(sans_poste, "No station has a position.");
    EXPECT_EQ(sans_relief, "No relief is installed where the stations are: install the region's relief pack from the Packs page.");
    // Starts from the arguments accepted above, so the missing radius is the only possible cause
    // of the error.
    auto sans = arguments;
    sans.erase("rayonKm");
    EXPECT_TRUE(banc.appeler("couverture_radio", sans).erreur);
    auto mauvais = arguments;
    // A latitude given as text is refused, not converted.
    mauvais["postes"] = {{2.5, "46.5"}};
    EXPECT_TRUE(banc.appeler("couverture_radio", mauvais).erreur);
}

}  // namespace
}  // namespace tarvik::app
