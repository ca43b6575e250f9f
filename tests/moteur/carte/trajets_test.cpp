/*
 * Checks route geometry and the relief laid over it: polylines are decoded into points, points are
 * sampled against elevation tiles, and the samples give the climb, the descent, a height profile
 * and a time corrected for climbing. The decoding and climb tests need no tile. The relief tests
 * share one synthetic tile whose heights are simple enough to work out each expected figure by
 * hand, and they pass whole itineraries through completer_relief, which fills in the itinerary it
 * is given.
 */
#include "moteur/carte/trajets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "moteur/carte/adresses.h"
#include "moteur/carte/relief.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/relief.h"

namespace tarvik::carte {
namespace {

TEST(FormesTrajets, ThePublicVectorAndPythonPolylinesOwnEncoding) {
    // The encoding puts latitude first and stores each later pair as a difference: the second
    // point is 38.5 + 2.2 = 40.7 and -120.2 - 0.75 = -120.95. The expected table below lists
    // longitude first.
    const auto points = decoder_polyligne("_p~iF~ps|U_ulLnnqC_mqNvxq`@", 1e5);
    ASSERT_EQ(points.size(), 3u);
    const double attendus[3][2] = {{-120.2, 38.5}, {-120.95, 40.7}, {-126.453, 43.252}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(points[i].lon, attendus[i][0], 1e-9);
        EXPECT_NEAR(points[i].lat, attendus[i][1], 1e-9);
    }
    EXPECT_EQ(decoder_polyligne("_p~iF~ps|U_ulL", 1e5).size(), 1u) << "a pair cut after its latitude is dropped";

    // python3-polyline writes the routing server's six decimals; we read back the same millionths.
    const auto sortie = test::lancer(test::programme_python() + " -c '"
                                     "import polyline, random\n"
                                     "random.seed(7)\n"
                                     "p = [(round(random.uniform(-89, 89), 6), round(random.uniform(-179, 179), 6)) for _ in range(200)]\n"
                                     "print(polyline.encode(p, 6))\n"
                                     "print(\" \".join(\"%d %d\" % (round(a * 1e6), round(b * 1e6)) for a, b in p))'");
    ASSERT_EQ(sortie.code, 0) << "python3-polyline missing: run scripts/installer";
    std::istringstream lignes(sortie.texte);
    std::string forme;
    std::getline(lignes, forme);
    // The scale must match the precision of the encoder: six decimals here, five in the vector
    // above.
    const auto lus = decoder_polyligne(forme, 1e6);
    ASSERT_EQ(lus.size(), 200u);
    for (const Point& p : lus) {
        long long lat = 0, lon = 0;
        lignes >> lat >> lon;
        // Compared as whole millionths, so that the last bits of the floating-point division do
        // not matter.
        EXPECT_EQ(std::llround(p.lat * 1e6), lat);
        EXPECT_EQ(std::llround(p.lon * 1e6), lon);
    }
}

TEST(DeniveleTrajets, ClimbAndDescentWithTheirHysteresis) {
    // A change counts once it reaches 3 m from the last counted height: 102 is ignored, 104 adds
    // 4, 101 takes off 3, and 99 is only 2 below 101.
    EXPECT_EQ(denivele({100, 102, 104, 101, 99}), (std::pair<double, double>{4, 3}));
    EXPECT_EQ(denivele({100, 97, 100}), (std::pair<double, double>{3, 3}));
    // The uncounted peak of 102 does not become the reference: 98.5 is 1.5 below 100, so nothing
    // counts, although it lies 3.5 below the peak.
    EXPECT_EQ(denivele({100, 102, 98.5}), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(denivele({}), (std::pair<double, double>{0, 0}));
}

// One tile N45E006 written by GDAL: along row 300 (latitude 45.75) the
// columns 600, 601, 602 hold 100, 110, 120; along row 900 (45.25) 100,
// 110, 119; everything east of column 720 (6.6°) lies at 50 m.
class ReliefTrajets : public ::testing::Test {
protected:
    // Written once for the whole suite, before any fixture object exists, because the relief
    // member dereferences dossier_ when it is constructed.
    static void SetUpTestSuite() {
        dossier_ = new test::DossierTemporaire;
        test::tuile_gdal_de(*dossier_ / "relief", 45, 6, 1201, [](int r, int c) -> std::int16_t {
            if (c >= 720) return 50;
            if (c <= 600) return 100;
            if (c == 601) return 110;
            return r < 600 ? 120 : 119;
        });
    }
    static void TearDownTestSuite() { delete dossier_; }
    static inline test::DossierTemporaire* dossier_ = nullptr;

    // Built anew for each test, so no test depends on cells loaded by another.
    Relief relief{*dossier_ / "relief"};

    // The longitude `d` metres east of `lon` along the parallel `lat`.
    static double a_l_est(double lat, double lon, double d) {
        // Solves the haversine formula for longitude: on one parallel, sin(d / diameter) =
        // cos(lat) × sin(dlon / 2). The factor r converts degrees to radians.
        const double r = 0.017453292519943295;
        return lon + 2 * std::asin(std::sin(d / 12742017.6) / std::cos(lat * r)) / r;
    }
    // Along a meridian the arc is proportional to the latitude difference, so no cosine is needed.
    static double au_nord(double lat, double d) { return lat + 2 * d / 12742017.6 / 0.017453292519943295; }
    static Point colonne(double lat, int c) { return {6 + c / 1200.0, lat}; }
};

TEST_F(ReliefTrajets, SamplesAtEveryPointAndEveryFiftyMetresOnLongSegments) {
    struct Cas {
        double metres;
        std::size_t echantillons;
    };
    // 999 m: n = 20, 19 points added; just under 75 m none; 76 m one, half way.
    for (const Cas c : {Cas{999, 21}, Cas{75 - 1e-6, 2}, Cas{76, 3}}) {
        // Starts east of 6.6°, on the 50 m plateau, so interpolated samples have a known height.
        // The count follows length / 50 rounded to nearest: 76 / 50 = 1.52 gives two parts, hence
        // one added point.
        const std::vector<Point> ligne = {{6.7, 45.5}, {a_l_est(45.5, 6.7, c.metres), 45.5}};
        const auto e = echantillons_relief(ligne, relief);
        ASSERT_EQ(e.size(), c.echantillons) << c.metres;
        EXPECT_DOUBLE_EQ(e.back().km, distance_haversine_m(45.5, 6.7, 45.5, ligne[1].lon) / 1000);
        EXPECT_EQ(e.back().segment, 1u) << "the end point is its own";
        if (c.echantillons == 3) {
            EXPECT_NEAR(e[1].km, c.metres / 2000, 1e-9);
        }
        for (const auto& s : e) EXPECT_NEAR(s.altitude, 50, 1e-9);
    }
}

TEST_F(ReliefTrajets, TheTimeLostClimbingByProfile) {
    struct Cas {
        const char* profil;
        double lat;  // 45.75: a 20 m climb; 45.25: 19 m
        std::optional<double> duree_relief_s;
    };
    // The expected value is the whole duration, not the extra: 20 m of climb adds 6 s per metre on
    // foot and 3.6 s by bicycle. At 19 m, or by car, the field stays unset.
    const std::vector<Cas> cas = {
        {"pied", 45.25, std::nullopt},
        {"pied", 45.75, 1000 + 120},
        {"hors-piste", 45.75, 1000 + 120},
        {"velo", 45.75, 1000 + 72},
        {"voiture", 45.75, std::nullopt},
    };
    for (const Cas& c : cas) {
        Itineraire it;
        // Neighbouring columns are about 65 m apart at these latitudes, under the 75 m where a
        // sample would be added, so the profile has just these three points.
        it.coordonnees = {colonne(c.lat, 600), colonne(c.lat, 601), colonne(c.lat, 602)};
        it.troncons = {Troncon{c.profil, 0.13, 1000, 0}};
        it.duree_s = 1000;
        completer_relief(it, relief);
        EXPECT_EQ(it.duree_relief_s, c.duree_relief_s) << c.profil << " " << c.lat;
        EXPECT_EQ(it.denivele_positif_m, c.lat > 45.5 ? 20 : 19);
        EXPECT_EQ(it.denivele_negatif_m, 0);
        ASSERT_EQ(it.profil_altitude.size(), 3u);
        EXPECT_EQ(it.profil_altitude[1][1], 110);
    }
    // Two legs: a car leg climbing costs nothing, the walking leg after it does.
    Itineraire it;
    it.coordonnees = {colonne(45.75, 600), colonne(45.75, 601), colonne(45.75, 602), colonne(45.75, 601),
                      colonne(45.75, 600), colonne(45.75, 601), colonne(45.75, 602)};
    // The last field is the index of the leg's first coordinate. The walk starts at coordinate 4,
    // back at 100 m, so only its own 20 m climb is charged; the car's climb still counts in the 40
    // m total.
    it.troncons = {Troncon{"voiture", 0, 10, 0}, Troncon{"pied", 0, 10, 4}};
    it.duree_s = 20;
    completer_relief(it, relief);
    EXPECT_EQ(it.duree_relief_s, 20 + 120);
    EXPECT_EQ(it.denivele_positif_m, 40);
    EXPECT_EQ(it.denivele_negatif_m, 20);
}

TEST_F(ReliefTrajets, AProfileOfAtMost120PointsAndARouteAwayFromTheTiles) {
    Itineraire it;
    // 7425 m: n = 149, so 1 + 148 + 1 = 150 samples.
    it.coordonnees = {{6.7, 45.3}, {6.7, au_nord(45.3, 7425)}};
    it.troncons = {Troncon{"pied", 7.425, 5000, 0}};
    ASSERT_EQ(echantillons_relief(it.coordonnees, relief).size(), 150u);
    completer_relief(it, relief);
    // The 150 samples are thinned to 120, and both ends must survive so that the profile spans the
    // full 7.425 km.
    ASSERT_EQ(it.profil_altitude.size(), 120u);
    EXPECT_EQ(it.profil_altitude.front(), (std::array<double, 2>{0, 50}));
    EXPECT_EQ(it.profil_altitude.back(), (std::array<double, 2>{7.425, 50}));
    EXPECT_EQ(it.denivele_positif_m, 0);
    EXPECT_FALSE(it.duree_relief_s);

    Itineraire loin;
    loin.coordonnees = {{10, 10}, {10.01, 10.01}};
    loin.troncons = {Troncon{"pied", 1, 1, 0}};
    completer_relief(loin, relief);
    // Without relief the figures are absent rather than zero, unlike the flat route above, whose
    // climb is a known 0.
    EXPECT_FALSE(loin.denivele_positif_m);
    EXPECT_FALSE(loin.denivele_negatif_m);
    EXPECT_TRUE(loin.profil_altitude.empty());
    EXPECT_FALSE(loin.duree_relief_s);
    // Unset figures are still written, as null, and the empty profile as [], so the keys are
    // present either way.
    EXPECT_TRUE(itineraire_json(loin).dump().ends_with(
        R"("denivele_positif_m":null,"denivele_negatif_m":null,"profil_altitude":[],"duree_relief_s":null})"));
}

}  // namespace
}  // namespace tarvik::carte
