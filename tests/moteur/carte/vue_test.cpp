// The viewshed: derived quantities, the sweep over flat ground of known
// horizon, the grid's corners and missing relief, then side by side with
// gdal_viewshed on a GDAL-written tile of hills and valleys.
#include "moteur/carte/vue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/relief.h"

namespace tarvik::carte {
namespace {

namespace fs = std::filesystem;

struct ReliefVue {
    test::DossierTemporaire dossier;
    fs::path chemin = dossier / "carte/relief";
    Relief relief{chemin};
    // A cell of open water: elevation 0 everywhere, perfectly flat.
    void mer(int lat, int lon) const {
        dossier.ecrire(fs::relative(chemin_tuile_relief(chemin, lat, lon, "mer"), dossier.chemin()).string(), "");
    }
};

TEST(Vue, QuantitesDerivees) {
    struct Cas {
        double hauteur, rayon_km;
        double rayon_m, oeil, pas;
        std::uint32_t rayons, echantillons;
        double cellule;
        std::uint32_t cote;
    };
    const Cas cas[] = {
        {1.7, 0.1, 500, 1.7, 30, 360, 17, 60, 17},
        {-5, 10, 10000, 0, 30, 1048, 334, 60, 334},
        {1000, 30, 30000, 200, 75, 1257, 400, 150, 400},
        {200, 100, 30000, 200, 75, 1257, 400, 150, 400},
        {0, 12.3, 12300, 0, 30.75, 1257, 400, 61.5, 400},
    };
    for (const auto& c : cas) {
        const auto p = parametres_vue(c.hauteur, c.rayon_km);
        EXPECT_DOUBLE_EQ(p.rayon_m, c.rayon_m) << c.rayon_km;
        EXPECT_DOUBLE_EQ(p.oeil_m, c.oeil) << c.hauteur;
        EXPECT_DOUBLE_EQ(p.pas_m, c.pas) << c.rayon_km;
        EXPECT_EQ(p.rayons, c.rayons) << c.rayon_km;
        EXPECT_EQ(p.echantillons, c.echantillons) << c.rayon_km;
        EXPECT_DOUBLE_EQ(p.cellule_m, c.cellule) << c.rayon_km;
        EXPECT_EQ(p.cote, c.cote) << c.rayon_km;
    }
}

// Over a flat sea the ground is seen out to the horizon sqrt(h × 14865687.2)
// and hidden beyond; with the eye on the ground only the first sample is.
TEST(Vue, HorizonSurSolPlat) {
    ReliefVue r;
    r.mer(46, 2);
    for (const double oeil : {1.7, 0.0, 40.0}) {
        const std::uint32_t f = 334, rayons = 4;
        std::vector<std::int8_t> sorties(rayons * (f + 1));
        rayons_vue(r.relief, 0, sorties, rayons, f, 30, 2.5, 46.5, 0, oeil);
        const double horizon = std::sqrt(oeil * diviseur_courbure);
        for (std::uint32_t n = 0; n < rayons; ++n)
            for (std::uint32_t k = 0; k <= f; ++k) {
                const double d = 30.0 * k;
                const int v = sorties[n * (f + 1) + k];
                if (k <= 1 || d < horizon - 30) {
                    EXPECT_EQ(v, 1) << oeil << " m eye, " << d << " m";
                } else if (d > horizon + 30) {
                    EXPECT_EQ(v, 0) << oeil << " m eye, " << d << " m";
                }
            }
    }
    EXPECT_NEAR(std::sqrt(1.7 * diviseur_courbure), 5027, 0.5);
}

// Heights out of bounds are brought to 0 and 200; the grid's corners beyond
// r stay without data and out of the share seen; a cell within pas / 2 of
// the point is seen.
TEST(Vue, GrilleBornesEtCoins) {
    ReliefVue r;
    r.mer(46, 2);
    const auto vue = [&](double h, double rayon_km) { return calculer_vue(2.5, 46.5, h, 0, rayon_km, r.relief); };
    EXPECT_EQ(vue(-5, 2).vues, vue(0, 2).vues);
    EXPECT_EQ(vue(1000, 2).vues, vue(200, 2).vues);
    EXPECT_NE(vue(0, 2).vues, vue(200, 2).vues);

    const auto petite = vue(1.7, 0.1);
    EXPECT_EQ(petite.largeur, 17u);
    EXPECT_EQ(petite.hauteur, 17u);
    EXPECT_EQ(vue(1.7, 100).largeur, 400u);

    const auto v = vue(0, 10);
    ASSERT_EQ(v.largeur, 334u);
    EXPECT_DOUBLE_EQ(v.pas_lat, 60 * degres_par_metre);
    EXPECT_DOUBLE_EQ(v.pas_lon, v.pas_lat / std::cos(46.5 * std::numbers::pi / 180));
    EXPECT_DOUBLE_EQ(v.ouest, 2.5 - 167 * v.pas_lon);
    EXPECT_DOUBLE_EQ(v.nord, 46.5 + 167 * v.pas_lat);
    EXPECT_EQ(v.altitude_observateur_m, 0);
    std::size_t vus = 0, comptes = 0;
    for (std::uint32_t j = 0; j < v.hauteur; ++j)
        for (std::uint32_t i = 0; i < v.largeur; ++i) {
            const double n = 60 * (166.5 - j), e = 60 * (i - 166.5), d = std::hypot(n, e);
            const int valeur = v.vues[j * v.largeur + i];
            if (d > 10000) {
                EXPECT_EQ(valeur, -128) << j << ", " << i;
                continue;
            }
            // An eye on flat ground sees the first sample of each radial only.
            EXPECT_EQ(valeur, std::round(d / 30) <= 1 ? 1 : 0) << j << ", " << i;
            vus += valeur == 1;
            ++comptes;
        }
    EXPECT_GT(vus, 0u);
    EXPECT_DOUBLE_EQ(v.part_vue, static_cast<double>(vus) / comptes);
    EXPECT_EQ(v.vues[0], -128);
}

// No relief at the point is an error; radials leaving the relief give cells
// without data; near a pole the longitude steps stay finite.
TEST(Vue, ReliefManquantEtPole) {
    ReliefVue r;
    r.mer(46, 2);
    try {
        calculer_vue(5.5, 46.5, 2, 0, 5, r.relief);
        ADD_FAILURE() << "no error";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Pas de relief installé à cet endroit.");
    }
    // At 2.01° the western half of the circle lies in the empty cell E001.
    const auto bord = calculer_vue(2.01, 46.5, 2, 0, 5, r.relief);
    std::size_t sans = 0, avec = 0;
    for (std::uint32_t j = 0; j < bord.hauteur; ++j) {
        const int ouest = bord.vues[j * bord.largeur], est = bord.vues[j * bord.largeur + bord.largeur / 2 + 5];
        sans += ouest == -128;
        avec += est != -128;
    }
    EXPECT_EQ(sans, bord.hauteur);
    EXPECT_GT(avec, bord.hauteur / 2);
    EXPECT_GT(bord.part_vue, 0);

    r.mer(89, 2);
    const auto pole = calculer_vue(2.5, 89.999, 10, 0, 1, r.relief);
    EXPECT_DOUBLE_EQ(pole.pas_lon, pole.pas_lat / 0.05);
    EXPECT_TRUE(std::isfinite(pole.ouest));
    EXPECT_GT(pole.part_vue, 0);
}

TEST(Vue, ClesDeLaReponse) {
    VueDepuisPoint v{.ouest = 2, .nord = 47, .pas_lon = 0.1, .pas_lat = 0.2, .largeur = 1, .hauteur = 2,
                     .vues = {1, -128}, .altitude_observateur_m = 12, .part_vue = 1};
    EXPECT_EQ(vue_json(v).dump(), R"({"nord_ouest":[2.0,47.0],"pas_lon":0.1,"pas_lat":0.2,"largeur":1,"hauteur":2,)"
                                  R"("vues":[1,-128],"altitude_observateur_m":12.0,"part_vue":1.0})");
}

// Hills and valleys a few kilometres across, 300 m high.
std::int16_t collines_vue(int r, int c) {
    return static_cast<std::int16_t>(std::lround(420 + 180 * std::sin(r / 41.0) * std::cos(c / 29.0) + 90 * std::sin((r + c) / 17.0)));
}

std::string sortie(const std::string& commande) {
    std::string texte;
    std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
    char tampon[256];
    while (flux && std::fgets(tampon, sizeof tampon, flux.get())) texte += tampon;
    return texte;
}

// gdal_viewshed over the same tile warped to 30 m UTM: most cells agree at
// their centres, and so does the share seen.
TEST(Vue, CommeGdalViewshed) {
    ReliefVue r;
    const auto tuile = test::tuile_gdal_de(r.chemin, 46, 2, 1201, collines_vue);
    const std::string utm = (r.dossier / "utm.tif").string();
    const std::string gauchir = "gdalwarp -q -t_srs EPSG:32631 -tr 30 30 -r bilinear -te_srs EPSG:4326 "
                                "-te 2.2 46.3 2.8 46.7 '" + tuile.string() + "' '" + utm + "'";
    ASSERT_EQ(std::system(gauchir.c_str()), 0) << gauchir;
    struct Cas {
        double lon, lat, oeil, cible, rayon_km;
    };
    const Cas cas[] = {{2.5, 46.5, 10, 0, 10}, {2.47, 46.52, 2, 1.7, 6}, {2.53, 46.49, 60, 0, 15}};
    for (const auto& c : cas) {
        const auto xy = sortie("echo " + std::to_string(c.lon) + " " + std::to_string(c.lat) +
                               " | gdaltransform -s_srs EPSG:4326 -t_srs EPSG:32631 -output_xy");
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(xy.c_str(), "%lf %lf", &x, &y), 2) << xy;
        const auto p = parametres_vue(c.oeil, c.rayon_km);
        const std::string vs = (r.dossier / "vs.tif").string();
        char commande[512];
        std::snprintf(commande, sizeof commande,
                      "gdal_viewshed -q -ox %.3f -oy %.3f -oz %g -tz %g -md %g -cc 0.85714 '%s' '%s'", x, y, c.oeil,
                      c.cible, p.rayon_m, utm.c_str(), vs.c_str());
        ASSERT_EQ(std::system(commande), 0) << commande;

        const auto v = calculer_vue(c.lon, c.lat, c.oeil, c.cible, c.rayon_km, r.relief);
        std::vector<std::pair<double, double>> centres;
        std::vector<int> nos;
        for (std::uint32_t j = 0; j < v.hauteur; ++j)
            for (std::uint32_t i = 0; i < v.largeur; ++i)
                if (const int valeur = v.vues[j * v.largeur + i]; valeur >= 0) {
                    centres.emplace_back(v.nord - (j + 0.5) * v.pas_lat, v.ouest + (i + 0.5) * v.pas_lon);
                    nos.push_back(valeur);
                }
        const auto gdal = test::altitudes_gdal(vs, centres);
        ASSERT_EQ(gdal.size(), nos.size());
        std::size_t accords = 0, vus_gdal = 0;
        for (std::size_t n = 0; n < nos.size(); ++n) {
            const int g = gdal[n] > 0 ? 1 : 0;
            accords += g == nos[n];
            vus_gdal += g;
        }
        const double accord = static_cast<double>(accords) / nos.size();
        EXPECT_GE(accord, 0.9) << c.lon << ", " << c.lat;
        EXPECT_NEAR(v.part_vue, static_cast<double>(vus_gdal) / nos.size(), 0.05) << c.lon << ", " << c.lat;
        EXPECT_GT(v.part_vue, 0.05);
        EXPECT_LT(v.part_vue, 0.95);
        std::printf("viewshed %.2f, %.2f: %.1f %% of cells agree, part_vue %.3f here, %.3f by GDAL\n", c.lon, c.lat,
                    100 * accord, v.part_vue, static_cast<double>(vus_gdal) / nos.size());
    }
}

}  // namespace
}  // namespace tarvik::carte
