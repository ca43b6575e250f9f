// The radio model's reference figures, then the coverage: derived
// quantities, the cell bytes, the grid over the sea against the path loss
// of the same flat profiles, several stations, the stations left out and
// the errors, the pole, the threads against one thread, then the margins
// beside SPLAT!'s area run on a hilly tile.
#include "moteur/carte/couverture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <numeric>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "moteur/carte/propagation.h"
#include "moteur/carte/vue.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/relief.h"
#include "tests/moteur/carte/outils_radio.h"

namespace tarvik::carte {
namespace {

namespace fs = std::filesystem;

struct ReliefCouverture {
    test::DossierTemporaire dossier;
    fs::path chemin = dossier / "carte/relief";
    Relief relief{chemin};
    void mer(int lat, int lon) const {
        dossier.ecrire(fs::relative(chemin_tuile_relief(chemin, lat, lon, "mer"), dossier.chemin()).string(), "");
    }
};

std::string erreur_de(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "";
}

// The model's reference figures in one table: path loss on flat ground,
// two stations at one place, the segments of a link, the radials of a
// coverage and the bytes of its cells.
TEST(Radio, VecteursDeReference) {
    ReliefCouverture r;
    r.mer(46, 2);
    const auto perte = [](std::size_t n, double longueur, double hauteur) {
        return affaiblissement_profil(std::vector<double>(n, 0.0), longueur / (n - 1), 869.525, hauteur);
    };
    const auto meme_lieu = [&] {
        return calculer_liaisons({{2.5, 46.5}, {2.5, 46.5}}, hypotheses_radio("long-fast", 1.5), r.relief).at(0);
    };
    struct Cas {
        const char* quoi;
        std::function<double()> valeur;
        double attendu, tolerance;
    };
    const Cas cas[] = {
        {"free space over 10 km (two samples, 100 m antennas)", [&] { return perte(2, 10000, 100).perte_db; }, 111.233, 5e-4},
        {"flat 10 km, 334 samples, 1.5 m: plane earth", [&] { return perte(334, 10000, 1.5).perte_db; }, 152.956, 5e-4},
        {"flat 10 km, 334 samples, 1.5 m: no obstacle", [&] { return perte(334, 10000, 1.5).obstacle ? 1.0 : 0.0; }, 0, 0},
        {"flat 10 km, 334 samples, 10 m", [&] { return perte(334, 10000, 10).perte_db; }, 125.545, 5e-4},
        {"two samples, 10 m: plane earth, no diffraction", [&] { return perte(2, 10000, 10).perte_db; }, 120.000, 5e-4},
        {"two stations at one place: loss", [&] { return 153.52059991327963 - meme_lieu().marge_db; }, 17.3, 0.05},
        {"two stations at one place: margin", [&] { return meme_lieu().marge_db; }, 136.3, 0.05},
        {"45 m: segments", [] { return segments_liaison(45); }, 2, 0},
        {"10 km: segments", [] { return segments_liaison(10000); }, 334, 0},
        {"150 km: segments", [] { return segments_liaison(150000); }, 4000, 0},
        {"rayonKm 0.5: radials", [] { return parametres_couverture(0.5).rayons; }, 180, 0},
        {"rayonKm 0.5: steps", [] { return parametres_couverture(0.5).echantillons; }, 34, 0},
        {"rayonKm 20: radials", [] { return parametres_couverture(20).rayons; }, 943, 0},
        {"rayonKm 20: steps", [] { return parametres_couverture(20).echantillons; }, 300, 0},
        {"rayonKm 100: radials", [] { return parametres_couverture(100).rayons; }, 943, 0},
        {"rayonKm 100: steps", [] { return parametres_couverture(100).echantillons; }, 300, 0},
        {"200 dB stored", [] { return octet_marge(200); }, 127, 0},
        {"-300 dB stored", [] { return octet_marge(-300); }, -127, 0},
    };
    for (const auto& c : cas) EXPECT_NEAR(c.valeur(), c.attendu, c.tolerance) << c.quoi;
}

TEST(Couverture, QuantitesDerivees) {
    struct Cas {
        double rayon_km, rayon_m, pas;
        std::uint32_t rayons, echantillons;
    };
    const Cas cas[] = {{0.5, 1000, 30, 180, 34},         {20, 20000, 20000.0 / 300, 943, 300},
                       {100, 60000, 200, 943, 300},      {9, 9000, 30, 943, 300},
                       {3, 3000, 30, 315, 100},          {-4, 1000, 30, 180, 34}};
    for (const auto& c : cas) {
        const auto p = parametres_couverture(c.rayon_km);
        EXPECT_DOUBLE_EQ(p.rayon_m, c.rayon_m) << c.rayon_km;
        EXPECT_DOUBLE_EQ(p.pas_m, c.pas) << c.rayon_km;
        EXPECT_EQ(p.rayons, c.rayons) << c.rayon_km;
        EXPECT_EQ(p.echantillons, c.echantillons) << c.rayon_km;
    }
}

TEST(Couverture, OctetsDesCellules) {
    const std::pair<double, int> cas[] = {{2.5, 3},     {-2.5, -3},   {126.4, 126},
                                          {-127.5, -127}, {0.49, 0},  {3.4028235e38, 127},
                                          {std::numeric_limits<double>::quiet_NaN(), -128}};
    for (const auto& [marge, octet] : cas) EXPECT_EQ(octet_marge(marge), octet) << marge;
}

// One station over the sea, 20 km: a cell of two steps, about 300 cells a
// side; each cell holds the margin of the flat profile out to its radial
// point; the station's cell 127, cells beyond the last point -128.
TEST(Couverture, GrilleSurMer) {
    ReliefCouverture r;
    r.mer(46, 2);
    const auto h = hypotheses_radio("long-fast", 2);
    const auto g = calculer_couverture({{2.5, 46.5}}, 20, h, r.relief);
    const double pas = 20000.0 / 300;
    const double c = std::cos(46.5 * std::numbers::pi / 180);
    EXPECT_NEAR(g.pas_lat, 2 * pas * degres_par_metre, 1e-15);
    EXPECT_NEAR(g.pas_lon, g.pas_lat / c, 1e-12);
    EXPECT_NEAR(g.largeur, 300, 1);
    EXPECT_NEAR(g.hauteur, 300, 1);
    EXPECT_EQ(g.postes_ignores, 0u);
    ASSERT_EQ(g.marges.size(), std::size_t{g.largeur} * g.hauteur);
    EXPECT_EQ(g.marges[0], -128);

    std::size_t vues = 0;
    for (std::uint32_t j = 0; j < g.hauteur; ++j)
        for (std::uint32_t i = 0; i < g.largeur; ++i) {
            const double lat = g.nord - (j + 0.5) * g.pas_lat, lon = g.ouest + (i + 0.5) * g.pas_lon;
            const double n = (lat - 46.5) * 111195.08023353292, e = (lon - 2.5) * 111195.08023353292 * c;
            const double k = std::round(std::hypot(n, e) / pas);
            const int v = g.marges[std::size_t{j} * g.largeur + i];
            if (k > 300) {
                EXPECT_EQ(v, -128) << j << ", " << i;
                continue;
            }
            if (k == 0) {
                EXPECT_EQ(v, 127);
                continue;
            }
            if ((i * 7 + j) % 13) continue;  // a sample of the cells is enough
            const std::vector<double> plat(static_cast<std::size_t>(k) + 1, 0.0);
            const double attendu = h.budget_db() - affaiblissement_profil(plat, pas, h.frequence_mhz, 2).perte_db;
            EXPECT_EQ(v, octet_marge(static_cast<float>(attendu))) << j << ", " << i;
            ++vues;
        }
    EXPECT_GT(vues, 4000u);
    EXPECT_EQ(couverture_json(g).dump().substr(0, 14), R"({"nord_ouest":)");
}

// Two stations 1.4° apart at 20 km: 600 cells on the longer side, cells larger than
// two steps, each station's cell 127 and the better margin where both reach.
TEST(Couverture, PlusieursPostesEtPostesIgnores) {
    ReliefCouverture r;
    r.mer(46, 2);
    r.mer(46, 3);
    const auto h = hypotheses_radio("long-fast", 2);
    const PositionCarte a{2.2, 46.5}, b{3.6, 46.5}, dehors{5.5, 46.5};
    const auto deux = calculer_couverture({a, b}, 20, h, r.relief);
    EXPECT_EQ(deux.largeur, 600u);
    EXPECT_LT(deux.hauteur, 300u);
    EXPECT_GT(deux.pas_lat, 3 * (20000.0 / 300) * degres_par_metre);
    const auto cellule = [](const CouvertureRadio& g, PositionCarte p) {
        const double i = std::floor((p.first - g.ouest) / g.pas_lon), j = std::floor((g.nord - p.second) / g.pas_lat);
        if (!(i >= 0 && i < g.largeur && j >= 0 && j < g.hauteur)) return -999;
        return static_cast<int>(g.marges[static_cast<std::size_t>(j) * g.largeur + static_cast<std::size_t>(i)]);
    };
    EXPECT_EQ(cellule(deux, a), 127);
    EXPECT_EQ(cellule(deux, b), 127);
    EXPECT_EQ(cellule(deux, {2.9, 46.5}), -128);  // beyond both radii

    // Two stations 7.6 km apart: where both reach, the nearer one's margin.
    const PositionCarte c{2.5, 46.5}, d{2.6, 46.5}, entre{2.62, 46.53};
    const auto seul_c = calculer_couverture({c}, 20, h, r.relief), seul_d = calculer_couverture({d}, 20, h, r.relief);
    const auto proches = calculer_couverture({c, d}, 20, h, r.relief);
    const int par_c = cellule(seul_c, entre), par_d = cellule(seul_d, entre), par_deux = cellule(proches, entre);
    EXPECT_GT(par_d, par_c);
    EXPECT_GT(par_c, -128);
    EXPECT_NEAR(par_deux, par_d, 1);  // the grids' cells differ in place

    const auto avec = calculer_couverture({dehors, a, dehors}, 20, h, r.relief);
    const auto sans = calculer_couverture({a}, 20, h, r.relief);
    EXPECT_EQ(avec.postes_ignores, 2u);
    EXPECT_EQ(avec.ouest, sans.ouest);
    EXPECT_EQ(avec.nord, sans.nord);
    EXPECT_EQ(avec.marges, sans.marges);

    EXPECT_EQ(erreur_de([&] { calculer_couverture({}, 20, h, r.relief); }), "Aucun poste positionné.");
    EXPECT_EQ(erreur_de([&] { calculer_couverture({dehors}, 20, h, r.relief); }),
              "Pas de relief installé à l'emplacement des postes : installez le pack de relief de la région depuis la "
              "page Packs.");
}

// Radials leaving the relief give no estimate; near the pole every step stays finite.
TEST(Couverture, ReliefManquantEtPole) {
    ReliefCouverture r;
    r.mer(46, 2);
    const auto h = hypotheses_radio("long-fast", 2);
    const auto bord = calculer_couverture({{2.01, 46.5}}, 5, h, r.relief);
    std::size_t sans = 0;
    for (std::uint32_t j = 0; j < bord.hauteur; ++j) sans += bord.marges[std::size_t{j} * bord.largeur] == -128;
    EXPECT_EQ(sans, bord.hauteur);

    r.mer(89, 2);
    const auto pole = calculer_couverture({{2.5, 89.999}}, 1, h, r.relief);
    EXPECT_DOUBLE_EQ(pole.pas_lon, pole.pas_lat / 0.05);
    EXPECT_TRUE(std::isfinite(pole.ouest));
    EXPECT_GT(std::count_if(pole.marges.begin(), pole.marges.end(), [](std::int8_t v) { return v != -128; }), 10);
    const auto rp = rayons_poste({2.5, 89.999}, parametres_couverture(1), h, r.relief);
    ASSERT_TRUE(rp);
    EXPECT_TRUE(std::isfinite(rp->marge(45, 1)));
}

// Radials that cross the 180° meridian go on in the tiles on its other
// side: each radial of a station by the meridian reads, margin for margin,
// as the same radial of a station inside the sea tile.
TEST(Couverture, RayonsQuiPassentLeMeridienDe180) {
    ReliefCouverture r;
    r.mer(0, 179);
    r.mer(0, -180);
    const auto h = hypotheses_radio("long-fast", 2);
    const auto p = parametres_couverture(1);
    for (const double lon : {179.995, -179.995}) {
        SCOPED_TRACE(lon);
        const auto bord = rayons_poste({lon, 0.5}, p, h, r.relief);
        const auto dedans = rayons_poste({lon > 0 ? 179.5 : -179.5, 0.5}, p, h, r.relief);
        ASSERT_TRUE(bord && dedans);
        ASSERT_EQ(bord->marges.size(), dedans->marges.size());
        std::size_t differentes = 0;
        for (std::size_t i = 0; i < bord->marges.size(); ++i)
            differentes += !(bord->marges[i] == dedans->marges[i]);
        EXPECT_EQ(differentes, 0u);
    }
}

std::int16_t collines_couverture(int r, int c) {
    return static_cast<std::int16_t>(std::lround(420 + 180 * std::sin(r / 41.0) * std::cos(c / 29.0) + 90 * std::sin((r + c) / 17.0)));
}

// The radials split over threads give, bit for bit, what one thread gives.
TEST(Couverture, OuvriersCommeUnSeulFil) {
    ReliefCouverture r;
    test::tuile_gdal_de(r.chemin, 46, 2, 1201, collines_couverture);
    const auto h = hypotheses_radio("medium-fast", 5);
    const auto p = parametres_couverture(8);
    const auto rp = rayons_poste({2.5, 46.5}, p, h, r.relief);
    ASSERT_TRUE(rp);
    std::vector<float> seul(rp->marges.size());
    marges_rayons(r.relief, 0, seul, {2.5, 46.5}, p.echantillons, p.pas_m, p.rayons, h.frequence_mhz, 5, h.budget_db());
    ASSERT_EQ(seul.size(), rp->marges.size());
    EXPECT_EQ(0, std::memcmp(seul.data(), rp->marges.data(), seul.size() * sizeof(float)));
    EXPECT_EQ(rp->marge(0, 0), std::numeric_limits<float>::max());
    EXPECT_FALSE(rayons_poste({5.5, 46.5}, p, h, r.relief));
}

std::vector<double> rangs(const std::vector<double>& v) {
    std::vector<std::size_t> ordre(v.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    std::sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < ordre.size();) {
        std::size_t j = i;
        while (j + 1 < ordre.size() && v[ordre[j + 1]] == v[ordre[i]]) ++j;
        for (std::size_t k = i; k <= j; ++k) r[ordre[k]] = (i + j) / 2.0;
        i = j + 1;
    }
    return r;
}

double correlation_rangs(const std::vector<double>& a, const std::vector<double>& b) {
    const auto ra = rangs(a), rb = rangs(b);
    const double ma = std::accumulate(ra.begin(), ra.end(), 0.0) / ra.size(), mb = std::accumulate(rb.begin(), rb.end(), 0.0) / rb.size();
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        sab += (ra[i] - ma) * (rb[i] - mb);
        saa += (ra[i] - ma) * (ra[i] - ma);
        sbb += (rb[i] - mb) * (rb[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// SPLAT!'s area run (same tile, 4/3 earth, its Longley-Rice model: its
// newer default model levels off deep in shadow, where three knife edges
// keep adding loss, and ranks only about 0.7 with ours) lists a path loss
// and whether the line of sight is cut at every point around the station.
// Our margins there rank as its losses do, reversed, and the points it
// finds in radio shadow are among our lowest margins.
TEST(Couverture, CommeSplatZone) {
    ReliefCouverture r;
    const auto tuile = test::tuile_gdal_de(r.chemin, 46, 2, 1201, collines_couverture);
    const fs::path splat = r.dossier / "splat";
    fs::create_directories(splat);
    ASSERT_TRUE(test::sdf_splat(tuile, splat));
    const PositionCarte poste{2.5, 46.5};
    const auto h = hypotheses_radio("long-fast", 10);
    test::ecrire_site_splat(splat, "tx", poste.second, poste.first, h.hauteur_antenne_m);
    const std::string commande = "cd '" + splat.string() +
                                 "' && timeout 120 splat -t tx.qth -L 10 -metric -R 10 -m 1.333 -olditm -d . -N -ano zone.txt -o zone.ppm > /dev/null 2>&1";
    ASSERT_EQ(std::system(commande.c_str()), 0) << commande;

    // SPLAT!'s points gathered by our grid's cells: the mean loss of each
    // cell, in shadow when most of its points are.
    const auto g = calculer_couverture({poste}, 10, h, r.relief);
    struct Cellule {
        double perte = 0;
        std::size_t points = 0, ombre = 0;
    };
    std::vector<Cellule> cellules(g.marges.size());
    std::ifstream f(splat / "zone.txt");
    for (std::string ligne; std::getline(f, ligne);) {
        double lat = 0, ouest = 0, azimut = 0, angle = 0, perte = 0;
        if (std::sscanf(ligne.c_str(), "%lf, %lf, %lf, %lf, %lf", &lat, &ouest, &azimut, &angle, &perte) != 5) continue;
        const double i = std::floor((360 - ouest - g.ouest) / g.pas_lon), j = std::floor((g.nord - lat) / g.pas_lat);
        if (!(i >= 0 && i < g.largeur && j >= 0 && j < g.hauteur)) continue;
        auto& cellule = cellules[static_cast<std::size_t>(j) * g.largeur + static_cast<std::size_t>(i)];
        cellule.perte += perte;
        ++cellule.points;
        cellule.ombre += ligne.find('*') != std::string::npos;
    }
    std::vector<double> nos, pertes_splat;
    std::vector<bool> ombre;
    for (std::size_t n = 0; n < cellules.size(); ++n) {
        if (!cellules[n].points || g.marges[n] == -128 || g.marges[n] == 127) continue;
        nos.push_back(g.marges[n]);
        pertes_splat.push_back(-cellules[n].perte / cellules[n].points);
        ombre.push_back(2 * cellules[n].ombre > cellules[n].points);
    }
    ASSERT_GT(nos.size(), 10000u);
    const double rho = correlation_rangs(nos, pertes_splat);
    // Our rank of each cell, 0 the lowest margin, 1 the highest.
    const auto r_nos = rangs(nos);
    double rang_ombre = 0, rang_clair = 0;
    std::size_t n_ombre = 0;
    for (std::size_t i = 0; i < nos.size(); ++i) {
        const double q = r_nos[i] / (nos.size() - 1);
        (ombre[i] ? rang_ombre : rang_clair) += q;
        n_ombre += ombre[i];
    }
    ASSERT_GT(n_ombre, 100u);
    ASSERT_LT(n_ombre, nos.size() - 100);
    rang_ombre /= n_ombre;
    rang_clair /= nos.size() - n_ombre;
    std::printf("coverage beside SPLAT! -L: %zu cells, rank correlation %.3f, mean rank of shadow %.3f, of clear %.3f\n",
                nos.size(), rho, rang_ombre, rang_clair);
    EXPECT_GE(rho, 0.7);
    EXPECT_LT(rang_ombre, rang_clair - 0.2);
}

}  // namespace
}  // namespace tarvik::carte
