// Contour lines: the node grid of an extent, the case table with both
// saddle resolutions, the joining of segments and the levels kept, then
// side by side with gdal_contour on a raster whose pixel centres are our
// nodes.
#include "moteur/carte/courbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "moteur/carte/vue.h"
#include "tests/kit/kit.h"
#include "tests/kit/relief.h"

namespace tarvik::carte {
namespace {

namespace fs = std::filesystem;

// A grid given row by row from the north, one degree between nodes.
GrilleCourbes grille_de(std::uint32_t lignes, std::uint32_t colonnes, std::vector<double> valeurs) {
    return {.ouest = 0, .nord = 10, .pas_lon = 1, .pas_lat = 1, .lignes = lignes, .colonnes = colonnes,
            .valeurs = std::move(valeurs)};
}

std::vector<double> altitudes(const std::vector<CourbeNiveau>& courbes) {
    std::vector<double> a;
    for (const auto& c : courbes) a.push_back(c.altitude_m);
    return a;
}

TEST(Courbes, GrilleDesNoeuds) {
    struct Cas {
        const char* quoi;
        double ouest, sud, est, nord;
        std::uint32_t lignes, colonnes;
        double pas_lat, cos_lat;
    };
    const auto cos_deg = [](double d) { return std::cos(d * std::numbers::pi / 180); };
    const Cas cas[] = {
        {"a 0.0001 degree square: one cell of 30 m", 2.5, 46.5, 2.5001, 46.5001, 2, 2, 30 * degres_par_metre,
         cos_deg(46.50005)},
        {"one degree north-south: 361 nodes on the longer side", 2.2, 46, 2.4, 47, 361, 0, 1.0 / 360, cos_deg(46.5)},
        {"near the pole the cosine stops at 0.05", 0, 89.5, 0.1, 89.6, 361, 0, 0.1 / 360, 0.05},
    };
    for (const auto& c : cas) {
        const auto g = grille_courbes(c.ouest, c.sud, c.est, c.nord);
        EXPECT_NEAR(g.pas_lat, c.pas_lat, 1e-12) << c.quoi;
        EXPECT_NEAR(g.pas_lon, g.pas_lat / c.cos_lat, 1e-12) << c.quoi;
        if (c.lignes) {
            EXPECT_EQ(g.lignes, c.lignes) << c.quoi;
        }
        if (c.colonnes) {
            EXPECT_EQ(g.colonnes, c.colonnes) << c.quoi;
        }
        EXPECT_EQ(g.lignes, static_cast<std::uint32_t>(std::ceil((c.nord - c.sud) / g.pas_lat)) + 1) << c.quoi;
        EXPECT_EQ(g.colonnes, static_cast<std::uint32_t>(std::ceil((c.est - c.ouest) / g.pas_lon)) + 1) << c.quoi;
        EXPECT_LE(std::max(g.lignes, g.colonnes), 362u) << c.quoi;
    }
    for (const auto& [o, s, e, n] : {std::array{2.0, 46.0, 2.0, 47.0}, {2.0, 46.0, 3.0, 46.0}, {3.0, 46.0, 2.0, 47.0},
                                     {-1e308, 0.0, 1e308, 1.0}})
        EXPECT_EQ(grille_courbes(o, s, e, n).lignes, 0u) << o << " " << e;
}

TEST(Courbes, TableDesCas) {
    using A = Arete;
    const A nord{0, 0, false}, est{0, 1, true}, sud{1, 0, false}, ouest{0, 0, true};
    struct Cas {
        double no, ne, se, so, niveau;
        std::vector<Segment> attendu;
    };
    const Cas cas[] = {
        {10, 0, 0, 0, 5, {{ouest, nord}}},
        {0, 10, 0, 0, 5, {{nord, est}}},
        {10, 10, 0, 0, 5, {{ouest, est}}},
        {0, 0, 10, 0, 5, {{est, sud}}},
        {0, 10, 10, 0, 5, {{nord, sud}}},
        {10, 10, 10, 0, 5, {{ouest, sud}}},
        {0, 0, 0, 10, 5, {{ouest, sud}}},
        {0, 10, 10, 10, 5, {{ouest, nord}}},
        {5, 5, 5, 5, 5, {}},
        {4, 4, 4, 4, 5, {}},
        // Saddles: a mean at or above the level joins the high corners through the cell.
        {0, 10, 0, 10, 5, {{ouest, nord}, {est, sud}}},
        {0, 10, 0, 10, 6, {{ouest, sud}, {nord, est}}},
        {10, 0, 10, 0, 5, {{ouest, sud}, {nord, est}}},
        {10, 0, 10, 0, 6, {{ouest, nord}, {est, sud}}},
        {std::numeric_limits<double>::quiet_NaN(), 10, 10, 10, 5, {}},
    };
    for (const auto& c : cas) {
        const auto g = grille_de(2, 2, {c.no, c.ne, c.so, c.se});
        EXPECT_EQ(segments_niveau(g, c.niveau), c.attendu) << c.no << " " << c.ne << " " << c.se << " " << c.so << " @ " << c.niveau;
    }
}

TEST(Courbes, PointsSurLesAretes) {
    const auto g = grille_de(2, 2, {0, 10, 7, 7});
    using P = std::pair<double, double>;
    EXPECT_EQ(point_courbe({0, 0, false}, 2.5, g), (P{0.25, 10}));
    EXPECT_EQ(point_courbe({0, 0, true}, 3.5, g), (P{0, 9.5}));
    EXPECT_EQ(point_courbe({0, 0, false}, 20, g), (P{1, 10}));  // clamped
    EXPECT_EQ(point_courbe({1, 0, false}, 7, g), (P{0.5, 9}));  // equal ends: the middle
}

// One high node among lower ones: a closed ring through its four edges.
TEST(Courbes, NoeudIsoleEtLignesCourtes) {
    const auto g = grille_de(3, 3, {0, 0, 0, 0, 8, 0, 0, 0, 0});
    const auto courbes = courbes_de_grille(g, 5);
    ASSERT_EQ(courbes.size(), 1u);
    const auto& p = courbes[0].coordonnees;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p.front(), p.back());
    for (const auto& [lon, lat] : p) EXPECT_DOUBLE_EQ(std::abs(lon - 1) + std::abs(lat - 9), 0.375);  // t = 5 / 8 from the rim
    EXPECT_FALSE(courbes[0].maitresse);
    // A single cell gives a single segment of two points, dropped.
    EXPECT_TRUE(courbes_de_grille(grille_de(2, 2, {10, 0, 0, 0}), 5).empty());
    // Nodes without relief stop the lines: the ring is cut open, then too short.
    auto trouee = g;
    trouee.valeurs[1] = std::numeric_limits<double>::quiet_NaN();
    const auto ouverte = courbes_de_grille(trouee, 5);
    ASSERT_EQ(ouverte.size(), 1u);
    EXPECT_EQ(ouverte[0].coordonnees.size(), 3u);
    EXPECT_NE(ouverte[0].coordonnees.front(), ouverte[0].coordonnees.back());
}

// A ramp from west to east: one line per level crossing it.
GrilleCourbes rampe(double de, double a, std::uint32_t colonnes, std::uint32_t lignes = 4) {
    std::vector<double> v;
    for (std::uint32_t r = 0; r < lignes; ++r)
        for (std::uint32_t k = 0; k < colonnes; ++k) v.push_back(de + (a - de) * k / (colonnes - 1));
    return grille_de(lignes, colonnes, v);
}

TEST(Courbes, NiveauxRetenus) {
    struct Cas {
        const char* quoi;
        GrilleCourbes grille;
        double e;
        std::vector<double> niveaux;
    };
    const Cas cas[] = {
        {"3 .. 97 m at 10 m", rampe(3, 97, 20), 10, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {"-20 .. 35 m: nothing at sea level or below", rampe(-20, 35, 20), 10, {10, 20, 30}},
        {"all at sea level", rampe(0, 0, 5), 10, {}},
        {"an interval below 5 m", rampe(3, 97, 20), 4.9, {}},
        {"a level at the highest node is kept", rampe(3, 20, 20), 10, {10, 20}},
    };
    for (const auto& c : cas) {
        const auto courbes = courbes_de_grille(c.grille, c.e);
        EXPECT_EQ(altitudes(courbes), c.niveaux) << c.quoi;
        for (const auto& l : courbes)
            EXPECT_EQ(l.maitresse, std::fmod(l.altitude_m / c.e, 5) == 0) << c.quoi << " " << l.altitude_m;
    }
    EXPECT_TRUE(courbes_de_grille(rampe(3, 97, 20), 10)[4].maitresse);
}

// The budget is checked before each level after the first: the last level
// taken carries the count past 250 000 and no level follows.
TEST(Courbes, BudgetDePoints) {
    const auto g = rampe(1, 5000, 361, 361);
    const auto courbes = courbes_de_grille(g, 5);
    std::size_t points = 0;
    for (const auto& c : courbes) points += c.coordonnees.size();
    ASSERT_FALSE(courbes.empty());
    const std::size_t dernier = courbes.back().coordonnees.size();
    EXPECT_GE(points, 250000u);
    EXPECT_LT(points - dernier, 250000u);
    EXPECT_LT(courbes.back().altitude_m, 4995);
}

TEST(Courbes, ReliefInstalle) {
    test::DossierTemporaire dossier;
    const fs::path chemin = dossier / "carte/relief";
    dossier.ecrire(fs::relative(chemin_tuile_relief(chemin, 46, 2, "mer"), dossier.chemin()).string(), "");
    Relief relief(chemin);
    EXPECT_TRUE(calculer_courbes(2.1, 46.1, 2.2, 46.2, 10, relief).empty());
    EXPECT_TRUE(calculer_courbes(5.1, 46.1, 5.2, 46.2, 10, relief).empty());
    EXPECT_TRUE(calculer_courbes(2.2, 46.1, 2.1, 46.2, 10, relief).empty());

    const std::vector<CourbeNiveau> c{{.altitude_m = 50, .maitresse = true, .coordonnees = {{2, 46}, {2.5, 46.5}, {3, 46}}}};
    EXPECT_EQ(courbes_json(c).dump(), R"([{"altitude_m":50.0,"maitresse":true,"coordonnees":[[2.0,46.0],[2.5,46.5],[3.0,46.0]]}])");
}

std::int16_t collines_courbes(int r, int c) {
    return static_cast<std::int16_t>(std::lround(420 + 180 * std::sin(r / 41.0) * std::cos(c / 29.0) + 90 * std::sin((r + c) / 17.0)));
}

// Length in metres of a polyline in degrees, longitudes shrunk by the cosine.
double longueur(const std::vector<std::pair<double, double>>& p, double cos_lat) {
    double l = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        l += std::hypot((p[i].first - p[i - 1].first) * cos_lat, p[i].second - p[i - 1].second) / degres_par_metre;
    return l;
}

TEST(Courbes, CommeGdalContour) {
    test::DossierTemporaire dossier;
    const fs::path chemin = dossier / "carte/relief";
    test::tuile_gdal_de(chemin, 46, 2, 1201, collines_courbes);
    Relief relief(chemin);
    struct Cas {
        double ouest, sud, est, nord, e;
    };
    // Edges off the tile's samples, so that no node holds a whole number a level can equal.
    const Cas cas[] = {{2.3011, 46.4007, 2.6013, 46.6019, 20}, {2.4503, 46.4509, 2.5017, 46.5011, 10},
                       {2.1003, 46.1007, 2.9011, 46.9013, 50}};
    for (const auto& c : cas) {
        const auto g = echantillonner_courbes(c.ouest, c.sud, c.est, c.nord, relief);
        const auto nos = courbes_de_grille(g, c.e);
        ASSERT_FALSE(nos.empty());
        // The nodes as pixel centres of a raster of 32-bit floats.
        const std::string bil = (dossier / "noeuds.bil").string(), json = (dossier / "courbes.geojson").string();
        std::vector<float> valeurs(g.valeurs.begin(), g.valeurs.end());
        std::ofstream(bil, std::ios::binary).write(reinterpret_cast<const char*>(valeurs.data()),
                                                    static_cast<std::streamsize>(valeurs.size() * sizeof(float)));
        char entete[512];
        std::snprintf(entete, sizeof entete,
                      "BYTEORDER I\nLAYOUT BIL\nNROWS %u\nNCOLS %u\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\n"
                      "ULXMAP %.15f\nULYMAP %.15f\nXDIM %.17g\nYDIM %.17g\n",
                      g.lignes, g.colonnes, g.ouest, g.nord, g.pas_lon, g.pas_lat);
        std::ofstream(dossier / "noeuds.hdr") << entete;
        fs::remove(json);
        const std::string commande = "gdal_contour -q -a elev -i " + std::to_string(c.e) + " -f GeoJSON '" + bil + "' '" + json + "'";
        ASSERT_EQ(std::system(commande.c_str()), 0) << commande;
        std::ifstream f(json);
        const auto geo = nlohmann::json::parse(f);

        const double cos_lat = std::cos((c.sud + c.nord) / 2 * std::numbers::pi / 180);
        std::map<double, std::pair<int, double>> gdal, ici;
        for (const auto& feature : geo["features"]) {
            const double niveau = feature["properties"]["elev"].get<double>();
            std::vector<std::pair<double, double>> p;
            for (const auto& xy : feature["geometry"]["coordinates"]) p.emplace_back(xy[0].get<double>(), xy[1].get<double>());
            // GDAL carries the lines on to the raster's outer edge, half a cell beyond
            // the outer nodes: lines wholly in that border are left out, the others
            // brought back onto the outer nodes.
            const double est = g.ouest + (g.colonnes - 1) * g.pas_lon, sud = g.nord - (g.lignes - 1) * g.pas_lat;
            bool dedans = false;
            for (auto& [lon, lat] : p) {
                dedans = dedans || (lon > g.ouest + 1e-9 && lon < est - 1e-9 && lat > sud + 1e-9 && lat < g.nord - 1e-9);
                lon = std::clamp(lon, g.ouest, est);
                lat = std::clamp(lat, sud, g.nord);
            }
            if (niveau <= 0 || p.size() < 3 || !dedans) continue;  // levels and short lines we never give
            ++gdal[niveau].first;
            gdal[niveau].second += longueur(p, cos_lat);
        }
        for (const auto& l : nos) {
            ++ici[l.altitude_m].first;
            ici[l.altitude_m].second += longueur(l.coordonnees, cos_lat);
        }
        ASSERT_EQ(ici.size(), gdal.size()) << c.e;
        for (const auto& [niveau, mesure] : gdal) {
            // gdal_contour parts the lines of a saddle cell where the cell's mean joins
            // them: each such cell may change the count by one.
            std::size_t selles = 0;
            for (std::uint32_t r = 0; r + 1 < g.lignes; ++r)
                for (std::uint32_t k = 0; k + 1 < g.colonnes; ++k) {
                    const bool no = g.valeur(r, k) >= niveau, ne = g.valeur(r, k + 1) >= niveau,
                               se = g.valeur(r + 1, k + 1) >= niveau, so = g.valeur(r + 1, k) >= niveau;
                    selles += no == se && ne == so && no != ne;
                }
            EXPECT_LE(std::abs(ici[niveau].first - mesure.first), static_cast<int>(selles)) << "level " << niveau << " of " << c.e;
            EXPECT_NEAR(ici[niveau].second, mesure.second, 0.01 * mesure.second) << "level " << niveau << " of " << c.e;
        }
    }
}

}  // namespace
}  // namespace tarvik::carte
