#include "moteur/carte/relief.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/kit/kit.h"
#include "tests/kit/relief.h"

namespace tarvik::carte {
namespace {

TEST(Relief, NomsDesTuiles) {
    EXPECT_EQ(chemin_tuile_relief("r", 46, 2, "hgt"), fs::path("r/N46/N46E002.hgt"));
    EXPECT_EQ(chemin_tuile_relief("r", -1, -1, "mer"), fs::path("r/S01/S01W001.mer"));
    EXPECT_EQ(chemin_tuile_relief("r", -34, 151, "hgt"), fs::path("r/S34/S34E151.hgt"));
    EXPECT_EQ(chemin_tuile_relief("r", 0, -180, "hgt"), fs::path("r/N00/N00W180.hgt"));
}

TEST(Relief, AltitudesEgalesAGdal) {
    test::DossierTemporaire dossier;
    const auto tuile = test::tuile_gdal(dossier / "carte/relief", 46, 2);
    Relief relief(dossier / "carte/relief");
    LecteurRelief lecteur(relief);
    const double pas = 1.0 / 1200;
    // Samples: the south-west corner (last row, first column), inner samples.
    // Latitude 47.0 and longitude 3.0 belong to the next cells.
    struct Cas {
        int ligne, colonne;
    };
    for (const Cas& k : {Cas{1200, 0}, Cas{1, 1199}, Cas{1200, 1199}, Cas{600, 37}, Cas{3, 1111}, Cas{999, 500}}) {
        const double lat = 46 + (1200 - k.ligne) * pas, lon = 2 + k.colonne * pas;
        const double attendu = test::altitude_gdal(tuile, lat, lon);
        const auto a = lecteur.altitude(lat, lon);
        ASSERT_TRUE(a) << k.ligne << " " << k.colonne;
        EXPECT_NEAR(*a, attendu, 1e-6) << k.ligne << " " << k.colonne;
    }
    // Between four samples: the bilinear mean of what GDAL reads at each.
    const double lat = 46 + 400.5 * pas, lon = 2 + 700.25 * pas;
    const double no = test::altitude_gdal(tuile, 46 + 401 * pas, 2 + 700 * pas), ne = test::altitude_gdal(tuile, 46 + 401 * pas, 2 + 701 * pas);
    const double so = test::altitude_gdal(tuile, 46 + 400 * pas, 2 + 700 * pas), se = test::altitude_gdal(tuile, 46 + 400 * pas, 2 + 701 * pas);
    EXPECT_NEAR(*lecteur.altitude(lat, lon), 0.5 * (0.75 * no + 0.25 * ne) + 0.5 * (0.75 * so + 0.25 * se), 1e-6);
    EXPECT_FALSE(lecteur.altitude(47.0, 2.5));
    EXPECT_FALSE(lecteur.altitude(46.5, 3.0));
    EXPECT_FALSE(lecteur.altitude(45.999999, 2.5));
    EXPECT_TRUE(contient_relief_hgt(dossier / "carte/relief"));
}

TEST(Relief, TaillesMerVidesEtEviction) {
    test::DossierTemporaire dossier;
    const auto dossier_relief = dossier / "carte/relief";
    Relief relief(dossier_relief);
    auto ecrire = [&](int lat, int lon, const char* ext, const std::string& octets) {
        const auto chemin = chemin_tuile_relief(dossier_relief, lat, lon, ext);
        fs::create_directories(chemin.parent_path());
        dossier.ecrire(fs::relative(chemin, dossier.chemin()).string(), octets);
    };
    // Files of sizes that make no tile (not map data): then only the sea marker decides.
    ecrire(10, 0, "hgt", std::string(2 * 1201 * 1201 + 2, '\0'));
    ecrire(11, 0, "hgt", "");
    ecrire(12, 0, "hgt", std::string(2, '\x01'));
    ecrire(12, 0, "mer", "");
    ecrire(43, 7, "mer", "");
    LecteurRelief lecteur(relief);
    EXPECT_FALSE(lecteur.altitude(10.5, 0.5));
    EXPECT_FALSE(lecteur.altitude(11.5, 0.5));
    EXPECT_EQ(lecteur.altitude(12.5, 0.5), 0.0);
    EXPECT_EQ(lecteur.altitude(43.1, 7.9), 0.0);

    // Three voids and one sample of weight 1/4 give that sample; four voids give 0.
    test::tuile_gdal(dossier_relief, -1, -1, "250 vides");
    test::tuile_gdal(dossier_relief, -2, -1, "-7 vides");
    const double centre = 600.5 / 1200;
    EXPECT_NEAR(*lecteur.altitude(-centre, -1 + centre), 250.0, 1e-9);
    EXPECT_EQ(lecteur.altitude(-1 - centre, -1 + 0.25), 0.0);
    EXPECT_FALSE(contient_relief_hgt(dossier / "absent"));

    // Eviction by insertion order: after 12 newer cells the first is read again.
    Relief neuf(dossier_relief);
    test::tuile_gdal(dossier_relief, 20, 0);
    const auto avant = LecteurRelief(neuf).altitude(20.5, 0.5);
    ASSERT_TRUE(avant);
    test::tuile_gdal(dossier_relief, 20, 0, "1000");
    for (int i = 1; i <= 11; ++i) EXPECT_FALSE(LecteurRelief(neuf).altitude(30.5 + i, 0.5));
    EXPECT_EQ(LecteurRelief(neuf).altitude(20.5, 0.5), avant);  // 12 cells: still cached
    EXPECT_FALSE(LecteurRelief(neuf).altitude(60.5, 0.5));       // the 13th evicts the oldest
    EXPECT_NEAR(*LecteurRelief(neuf).altitude(20.5, 0.5), *avant + 1000, 1e-9);
}

// A square file larger than a one-arc-second tile, up to a hostile 64 GiB
// (sparse: no disk taken), is no tile and is never read: the cell falls back
// on its sea marker like any wrongly sized file.
TEST(Relief, FichierPlusGrandQuUneTuileNonLu) {
    test::DossierTemporaire dossier;
    const auto dossier_relief = dossier / "carte/relief";
    auto creuse = [&](int lat, std::uint64_t cote) {
        const auto chemin = chemin_tuile_relief(dossier_relief, lat, 0, "hgt");
        fs::create_directories(chemin.parent_path());
        dossier.ecrire(fs::relative(chemin, dossier.chemin()).string(), "");
        fs::resize_file(chemin, 2 * cote * cote);
    };
    creuse(1, 3601);
    creuse(2, 3602);
    creuse(3, 185'364);  // 2 * 185364^2 bytes: 64 GiB
    creuse(4, 185'364);
    dossier.ecrire("carte/relief/N04/N04E000.mer", "");
    Relief relief(dossier_relief);
    LecteurRelief lecteur(relief);
    EXPECT_EQ(lecteur.altitude(1.5, 0.5), 0.0);  // the largest tile is still read
    EXPECT_FALSE(lecteur.altitude(2.5, 0.5));
    EXPECT_FALSE(lecteur.altitude(3.5, 0.5));
    EXPECT_EQ(lecteur.altitude(4.5, 0.5), 0.0);
}

}  // namespace
}  // namespace tarvik::carte
