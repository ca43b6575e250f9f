// Radio links: the assumptions by preset, the segments of a path, known
// margins over the sea, pairs left out, the 180° meridian, then distances
// beside GeodSolve on a sphere and a ridge beside SPLAT!'s path report.
#include "moteur/carte/liaisons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "moteur/carte/vue.h"
#include "tests/kit/kit.h"
#include "tests/kit/relief.h"
#include "tests/moteur/carte/outils_radio.h"

namespace tarvik::carte {
namespace {

namespace fs = std::filesystem;

struct ReliefLiaisons {
    test::DossierTemporaire dossier;
    fs::path chemin = dossier / "carte/relief";
    Relief relief{chemin};
    // Open water: 0 m everywhere.
    void mer(int lat, int lon) const {
        dossier.ecrire(fs::relative(chemin_tuile_relief(chemin, lat, lon, "mer"), dossier.chemin()).string(), "");
    }
};

TEST(Liaisons, HypothesesParPrereglage) {
    struct Cas {
        const char* prereglage;
        double hauteur, sensibilite, antenne;
    };
    const Cas cas[] = {
        {"long-fast", 1.5, -131.52059991327963, 1.5},
        {"medium-fast", 0, -126.52059991327963, 0.5},
        {"long-slow", 250, -137.03089986991944, 100},
        {"Long-Fast", 10, -131.52059991327963, 10},
        {"long-slow ", 0.4, -131.52059991327963, 0.5},
        {"", 100.5, -131.52059991327963, 100},
    };
    for (const auto& c : cas) {
        const auto h = hypotheses_radio(c.prereglage, c.hauteur);
        EXPECT_EQ(h.prereglage, c.prereglage);
        EXPECT_DOUBLE_EQ(h.sensibilite_dbm, c.sensibilite) << c.prereglage;
        EXPECT_EQ(h.hauteur_antenne_m, c.antenne) << c.prereglage;
        EXPECT_EQ(h.frequence_mhz, 869.525);
        EXPECT_EQ(h.puissance_dbm, 22.0);
    }
    EXPECT_DOUBLE_EQ(hypotheses_radio("long-fast", 2).budget_db(), 153.52059991327963);
    EXPECT_EQ(hypotheses_json(hypotheses_radio("long-fast", 2)).dump(),
              R"({"prereglage":"long-fast","frequence_mhz":869.525,"puissance_dbm":22.0,)"
              R"("sensibilite_dbm":-131.52059991327963,"hauteur_antenne_m":2.0})");
}

TEST(Liaisons, Segments) {
    for (const auto& [d, n] : {std::pair{0.0, 2u}, {60.0, 2u}, {61.0, 3u}, {10030.0, 335u}, {1e9, 4000u}})
        EXPECT_EQ(segments_liaison(d), n) << d;
}

// Over the sea: the same place, 10 km on flat ground, the pair order, a
// station beyond the relief, and the answer's keys.
TEST(Liaisons, MargesSurMer) {
    ReliefLiaisons r;
    r.mer(46, 2);
    const auto h = hypotheses_radio("long-fast", 1.5);
    const PositionCarte a{2.5, 46.2}, b{2.5, 46.2 + 10000 * degres_par_metre}, c{2.7, 46.6}, dehors{5.5, 46.5};

    const auto meme = calculer_liaisons({a, a}, h, r.relief);
    ASSERT_EQ(meme.size(), 1u);
    EXPECT_EQ(meme[0].distance_km, 0);
    EXPECT_NEAR(h.budget_db() - meme[0].marge_db, 17.254, 0.001);
    EXPECT_NEAR(meme[0].marge_db, 136.3, 0.05);

    const auto plat = calculer_liaisons({a, b}, h, r.relief);
    ASSERT_EQ(plat.size(), 1u);
    EXPECT_NEAR(plat[0].distance_km, 10, 1e-9);
    EXPECT_NEAR(plat[0].marge_db, 153.52059991327963 - 152.956, 0.001);
    EXPECT_FALSE(plat[0].obstacle);

    EXPECT_TRUE(calculer_liaisons({a}, h, r.relief).empty());
    EXPECT_TRUE(calculer_liaisons({}, h, r.relief).empty());
    const auto quatre = calculer_liaisons({a, dehors, b, c}, h, r.relief);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> paires;
    for (const auto& l : quatre) paires.emplace_back(l.de, l.vers);
    EXPECT_EQ(paires, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}, {0, 3}, {2, 3}}));

    EXPECT_TRUE(liaisons_json(plat).dump().starts_with(R"([{"de":0,"vers":1,"distance_km":)"));
    EXPECT_NE(liaisons_json(plat).dump().find(R"(,"marge_db":)"), std::string::npos);
    EXPECT_NE(liaisons_json(plat).dump().find(R"("obstacle":null})"), std::string::npos);
}

// Two stations either side of the 180° meridian are profiled the short way:
// over two cells of sea, not round the whole world without relief.
TEST(Liaisons, MeridienDe180) {
    ReliefLiaisons r;
    r.mer(0, 179);
    r.mer(0, -180);
    const auto h = hypotheses_radio("long-fast", 10);
    const PositionCarte est{179.99, 0.5}, ouest{-179.99, 0.5};
    for (const auto& paire : {std::vector{est, ouest}, std::vector{ouest, est}}) {
        const auto l = calculer_liaisons(paire, h, r.relief);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_FALSE(l[0].obstacle);
        // The same distance and margin as 0.02° along the same parallel inside one cell.
        const auto ici = calculer_liaisons({{179.2, 0.5}, {179.22, 0.5}}, h, r.relief);
        ASSERT_EQ(ici.size(), 1u);
        EXPECT_NEAR(l[0].distance_km, ici[0].distance_km, 1e-9);
        EXPECT_NEAR(l[0].distance_km, 2.2238, 0.0001);
        EXPECT_NEAR(l[0].marge_db, ici[0].marge_db, 1e-6);
    }
}

// GeodSolve on a sphere of the same radius: the same distances within a millimetre.
TEST(Liaisons, DistancesCommeGeodSolve) {
    ReliefLiaisons r;
    for (int lat = 45; lat <= 47; ++lat)
        for (int lon = 0; lon <= 3; ++lon) r.mer(lat, lon);
    const std::vector<PositionCarte> postes{{2.5, 46.5}, {2.5004, 46.5002}, {0.1, 45.1}, {3.9, 47.9}, {1.2, 46.0}, {2.3, 47.2}};
    const auto liaisons = calculer_liaisons(postes, hypotheses_radio("long-fast", 2), r.relief);
    ASSERT_EQ(liaisons.size(), postes.size() * (postes.size() - 1) / 2);
    std::string entree;
    for (const auto& l : liaisons) {
        char ligne[128];
        std::snprintf(ligne, sizeof ligne, "%.10f %.10f %.10f %.10f\\n", postes[l.de].second, postes[l.de].first,
                      postes[l.vers].second, postes[l.vers].first);
        entree += ligne;
    }
    const auto texte = test::sortie_commande("printf '" + entree + "' | GeodSolve -i -e 6371008.8 0 -p 6");
    std::istringstream lignes(texte);
    for (const auto& l : liaisons) {
        double azi1 = 0, azi2 = 0, s12 = -1;
        ASSERT_TRUE(lignes >> azi1 >> azi2 >> s12) << texte;
        EXPECT_NEAR(l.distance_km * 1000, s12, 0.001) << l.de << "-" << l.vers;
    }
    EXPECT_GT(liaisons.back().distance_km, 50);
}

// A flat plain at 200 m cut north-south by a wall 600 m high: SPLAT!'s path
// report (4/3 earth) gives the same free-space loss and sees obstructions
// on the wall's top, where ours stands; a pair on one side of the wall is
// clear for both.
TEST(Liaisons, ObstacleCommeSplat) {
    ReliefLiaisons r;
    // The plain ripples by a few metres, as real ground does.
    const auto tuile = test::tuile_gdal_de(r.chemin, 46, 2, 1201, [](int l, int c) {
        return static_cast<std::int16_t>(std::abs(c - 600) <= 2 ? 600 : 200 + std::lround(2 * std::sin(l / 9.0) + std::cos(c / 13.0)));
    });
    const fs::path splat = r.dossier / "splat";
    fs::create_directories(splat);
    ASSERT_TRUE(test::sdf_splat(tuile, splat));
    const auto h = hypotheses_radio("long-fast", 10);
    const double lambda = 299792458 / (h.frequence_mhz * 1e6);
    struct Cas {
        PositionCarte tx, rx;
        bool coupe;
    };
    const Cas cas[] = {{{2.45, 46.5}, {2.55, 46.5}, true},
                       {{2.43, 46.42}, {2.58, 46.61}, true},
                       {{2.1, 46.3}, {2.15, 46.35}, false}};  // SPLAT! never returned from a 14 km pair here
    // SPLAT!'s report takes 36.6 dB + 20 log10(f in MHz) + 20 log10(d in
    // miles) on a 3959-mile earth: above the exact formula by this much.
    const double ecart_splat = 36.6 - 20 * std::log10(4 * M_PI * 1609.344e6 / 299792458) +
                               20 * std::log10(3959 * 1609.344 / 6371008.8);
    const std::regex obstruction(R"(([0-9.]+) N, ([0-9.]+) W, +[0-9.]+ kilometers, ([0-9.]+) meters AMSL)");
    for (const auto& c : cas) {
        const auto l = calculer_liaisons({c.tx, c.rx}, h, r.relief);
        ASSERT_EQ(l.size(), 1u);
        test::ecrire_site_splat(splat, "tx", c.tx.second, c.tx.first, h.hauteur_antenne_m);
        test::ecrire_site_splat(splat, "rx", c.rx.second, c.rx.first, h.hauteur_antenne_m);
        fs::remove(splat / "tx-to-rx.txt");
        const std::string commande = "cd '" + splat.string() +
                                     "' && timeout 60 splat -t tx.qth -r rx.qth -metric -f 869.525 -m 1.333 -d . > /dev/null 2>&1";
        ASSERT_EQ(std::system(commande.c_str()), 0);
        std::ifstream f(splat / "tx-to-rx.txt");
        const std::string rapport((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());

        std::smatch libre;
        ASSERT_TRUE(std::regex_search(rapport, libre, std::regex(R"(Free space path loss: ([0-9.]+) dB)"))) << rapport;
        const double espace_libre = 20 * std::log10(4 * M_PI * l[0].distance_km * 1000 / lambda);
        EXPECT_NEAR(espace_libre + ecart_splat, std::stod(libre[1]), 0.005 + 1e-9);  // printed to 0.01 dB

        double lon_min = 1e9, lon_max = -1e9, lat_min = 1e9, lat_max = -1e9, plus_haut = 0;
        for (std::sregex_iterator i(rapport.begin(), rapport.end(), obstruction), fin; i != fin; ++i) {
            const double lat = std::stod((*i)[1]), lon = 360 - std::stod((*i)[2]);
            lon_min = std::min(lon_min, lon), lon_max = std::max(lon_max, lon);
            lat_min = std::min(lat_min, lat), lat_max = std::max(lat_max, lat);
            plus_haut = std::max(plus_haut, std::stod((*i)[3]));
        }
        ASSERT_EQ(l[0].obstacle.has_value(), c.coupe) << rapport;
        ASSERT_EQ(plus_haut > 0, c.coupe) << rapport;
        if (!c.coupe) continue;
        const auto& o = *l[0].obstacle;
        // Ground elevation, not ground plus bulge.
        EXPECT_EQ(o.altitude_m, 600);
        EXPECT_EQ(plus_haut, 600);
        EXPECT_GE(o.position.first, lon_min - 0.0005);
        EXPECT_LE(o.position.first, lon_max + 0.0005);
        EXPECT_GE(o.position.second, lat_min - 0.0005);
        EXPECT_LE(o.position.second, lat_max + 0.0005);
        // Along the path in degrees, nearly the great circle over a few kilometres.
        EXPECT_NEAR(o.distance_km, distance_haversine(c.tx, o.position) / 1000, 0.005);
    }
}

}  // namespace
}  // namespace tarvik::carte
