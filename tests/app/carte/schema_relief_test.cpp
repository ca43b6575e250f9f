// The `relief` scheme as the web view meets it: the program's own handler
// asked through tarvik-commande --schema over GDAL-made tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "moteur/carte/images_relief.h"
#include "moteur/commun/fichiers.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/relief.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tarvik::test::guillemets;

struct Reponse {
    json ligne;
    tarvik::Octets corps;
};

// One tool run asking every address in turn.
std::vector<Reponse> demander(const tarvik::test::DossierTemporaire& racine, const std::vector<std::string>& chemins) {
    std::string ligne = tarvik::test::programme_commande() + " --racine " + guillemets(racine.chemin().string());
    for (std::size_t i = 0; i < chemins.size(); ++i)
        ligne += " --sortie " + guillemets((racine / ("corps-" + std::to_string(i))).string()) + " --schema " +
                 guillemets(std::string("relief://localhost") + (chemins[i].empty() || chemins[i][0] == '/' ? "" : "/") + chemins[i]);
    const auto r = tarvik::test::lancer(ligne + " 2>/dev/null");
    EXPECT_EQ(r.code, 0) << r.texte;
    std::vector<Reponse> reponses;
    std::istringstream lignes(r.texte);
    for (std::size_t i = 0; i < chemins.size(); ++i) {
        std::string l;
        std::getline(lignes, l);
        reponses.push_back({json::parse(l, nullptr, false), tarvik::lire_fichier(racine / ("corps-" + std::to_string(i)))});
    }
    return reponses;
}

TEST(SchemaRelief, ImagesEtRefus) {
    tarvik::test::DossierTemporaire racine;
    const auto relief = racine / "donnees/carte/relief";
    // /10/527/360 spans 46.85° to 47.08° of latitude: two cells.
    for (const int lat : {46, 47})
        tarvik::test::tuile_gdal_de(relief, lat, 5, 1201, [lat](int r, int c) {
            return static_cast<std::int16_t>(200 * lat + std::lround(300 * std::sin(r / 90.0) + c / 3.0));
        });
    racine.ecrire("donnees/carte/relief/N43/N43E007.mer", "");

    const std::vector<std::string> memes = {"/10/527/360.png", "10/527/360.png/", "/10/527/360",
                                            "/10/527/360.png.png", "//10/527/360.png//", "/+10/+527/+360.png"};
    const std::vector<std::string> refus = {
        "/9/263/180.png",   "/13/4216/2883.png",     "/10/1024/360.png", "/10/527",       "/10/527/360/1.png",
        "/10/-1/360.png",   "/10/527/abc.png",       "/10/527/.png",     "/10//360.png",  "/",
        "",                 "/10/527/360.PNG",       "/10/527/ 360.png", "/10/527/+.png", "/10/4294967823/360.png",
        "/10/527/370.png",  // no relief under it
    };
    std::vector<std::string> chemins = memes;
    chemins.insert(chemins.end(), refus.begin(), refus.end());
    chemins.push_back("/10/532/374.png");  // only sea markers
    const auto reponses = demander(racine, chemins);
    ASSERT_EQ(reponses.size(), chemins.size());

    const json entetes_image = json::array({{"Access-Control-Allow-Origin", "*"}, {"Content-Type", "image/png"}});
    const json entetes_refus = json::array({{"Access-Control-Allow-Origin", "*"}});
    tarvik::carte::Relief meme_relief(relief);
    const auto attendue = tarvik::carte::tuile_relief_png("/10/527/360.png", meme_relief);
    ASSERT_EQ(attendue.statut, 200);
    for (std::size_t i = 0; i < memes.size(); ++i) {
        EXPECT_EQ(reponses[i].ligne["statut"], 200) << chemins[i];
        EXPECT_EQ(reponses[i].ligne["entetes"], entetes_image) << chemins[i];
        EXPECT_EQ(reponses[i].corps, attendue.corps) << chemins[i];
    }
    for (std::size_t i = memes.size(); i < memes.size() + refus.size(); ++i) {
        EXPECT_EQ(reponses[i].ligne["statut"], 404) << chemins[i];
        EXPECT_EQ(reponses[i].ligne["entetes"], entetes_refus) << chemins[i];
        EXPECT_EQ(reponses[i].ligne["octets"], 0) << chemins[i];
    }
    const auto& mer = reponses.back();
    EXPECT_EQ(mer.ligne["statut"], 200);
    tarvik::carte::LecteurRelief lecteur(meme_relief);
    const auto pixels = tarvik::carte::pixels_tuile_relief(lecteur, {10, 532, 374});
    ASSERT_TRUE(pixels);
    EXPECT_EQ(mer.corps, tarvik::carte::encoder_png_rgb(*pixels, 256, 256));
}

}  // namespace
