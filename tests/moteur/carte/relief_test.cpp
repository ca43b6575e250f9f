#include "moteur/carte/relief.h"

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"
#include "tests/kit/relief.h"

namespace tarvik::carte {
namespace {

// A smooth relief, the same in degrees whatever the side: hills, a valley
// below sea level.
std::int16_t colline(int cote, int r, int c) {
    const double y = static_cast<double>(r) / (cote - 1), x = static_cast<double>(c) / (cote - 1);
    return static_cast<std::int16_t>(std::lround(900 + 1100 * std::sin(7.3 * y) * std::cos(5.1 * x) - 300 * x));
}

// Big-endian samples, as the tiles are stored, written without GDAL (sides
// GDAL will not write, wrong sizes).
std::string octets_hgt(int cote, const std::function<std::int16_t(int, int)>& valeur) {
    std::string octets;
    for (int r = 0; r < cote; ++r)
        for (int c = 0; c < cote; ++c) {
            const auto v = static_cast<std::uint16_t>(valeur(r, c));
            octets += static_cast<char>(v >> 8);
            octets += static_cast<char>(v & 0xFF);
        }
    return octets;
}

struct Installation {
    test::DossierTemporaire dossier;
    fs::path relief = dossier / "carte/relief";
    void ecrire(int lat, int lon, const char* extension, const std::string& octets) const {
        const auto chemin = chemin_tuile_relief(relief, lat, lon, extension);
        dossier.ecrire(fs::relative(chemin, dossier.chemin()).string(), octets);
    }
};

TEST(Relief, NomsDesTuiles) {
    EXPECT_EQ(chemin_tuile_relief("r", 46, 2, "hgt"), fs::path("r/N46/N46E002.hgt"));
    EXPECT_EQ(chemin_tuile_relief("r", -1, -1, "mer"), fs::path("r/S01/S01W001.mer"));
    EXPECT_EQ(chemin_tuile_relief("r", -34, 151, "hgt"), fs::path("r/S34/S34E151.hgt"));
    EXPECT_EQ(chemin_tuile_relief("r", 0, -180, "hgt"), fs::path("r/N00/N00W180.hgt"));
}

TEST(Relief, CasLimites) {
    Installation inst;
    // On 5 × 5 tiles, sample (r, c) holds base + 10 r + c; steps of 1/4 degree.
    const auto grille = [](int base) { return octets_hgt(5, [base](int r, int c) { return base + 10 * r + c; }); };
    inst.ecrire(46, 2, "hgt", grille(0));
    inst.ecrire(45, 2, "hgt", grille(1000));
    inst.ecrire(-1, -1, "hgt", grille(2000));
    inst.ecrire(10, 0, "hgt", grille(0) + std::string(2, '\0'));  // 2 bytes too many
    inst.ecrire(11, 0, "hgt", "");
    inst.ecrire(12, 0, "hgt", std::string(2, '\x01'));  // a single sample
    inst.ecrire(12, 0, "mer", "");
    inst.ecrire(43, 7, "mer", "");
    std::string grande(2 * 1201 * 1201, '\0');
    for (std::size_t i = 1; i < grande.size(); i += 2) grande[i] = 7;
    inst.ecrire(13, 0, "hgt", grande);
    // Every sample a void but (2, 2), which holds 250.
    inst.ecrire(30, 0, "hgt", octets_hgt(5, [](int r, int c) { return r == 2 && c == 2 ? 250 : -32768; }));

    struct Cas {
        const char* quoi;
        double lat, lon;
        std::optional<double> attendu;
    };
    const Cas cas[] = {
        {"south-west corner: last row, first column", 46.0, 2.0, 40},
        {"north-east inside: first row, last column", 46.99999999, 2.99999999, 4},
        {"just south of 46: the northern edge of N45", 45.999999, 2.5, 1002 + 10 * 4e-6},
        {"S01W001 at its centre", -0.5, -0.5, 2022},
        {"negative fractions taken from below", -0.25, -0.75, 2000 + 10 * 1 + 1},
        {"between four samples", 46.875, 2.375, 0.5 * (0.5 * 1 + 0.5 * 2) + 0.5 * (0.5 * 11 + 0.5 * 12)},
        {"2 bytes too many: no tile", 10.5, 0.5, std::nullopt},
        {"empty file: no tile", 11.5, 0.5, std::nullopt},
        {"one sample and a sea marker: the sea", 12.5, 0.5, 0},
        {"side 1201 by its size alone", 13.3, 0.7, 7},
        {"only a sea marker", 43.1, 7.9, 0},
        {"neither file", 20.5, 0.5, std::nullopt},
        {"three voids, the fourth carries weight", 30.375, 0.625, 250},
        {"four voids around the point", 30.875, 0.125, std::nullopt},
        {"not a number", std::nan(""), 0.5, std::nullopt},
        {"beyond any cell", 1e300, -1e300, std::nullopt},
    };
    Relief relief(inst.relief);
    LecteurRelief lecteur(relief);
    for (const Cas& k : cas) {
        const auto a = lecteur.altitude(k.lat, k.lon);
        ASSERT_EQ(a.has_value(), k.attendu.has_value()) << k.quoi;
        if (a) {
            EXPECT_NEAR(*a, *k.attendu, 1e-6) << k.quoi;
        }
    }
    EXPECT_TRUE(contient_relief_hgt(inst.relief));
}

TEST(Relief, PresenceDesTuiles) {
    Installation inst;
    EXPECT_FALSE(contient_relief_hgt(inst.relief));  // missing folder
    inst.ecrire(46, 2, "mer", "");
    inst.dossier.ecrire("carte/relief/N46E002.hgt", "");
    inst.dossier.ecrire("carte/relief/N45/N45E002.HGT", "");
    EXPECT_FALSE(contient_relief_hgt(inst.relief));
    inst.dossier.ecrire("carte/relief/N45/N45E003.hgt", "");
    EXPECT_TRUE(contient_relief_hgt(inst.relief));
}

// Tiles of both usual sides written by GDAL: at each sample we read what
// gdallocationinfo reads; between samples, the bilinear mean of the four
// samples taken from the file's own bytes.
TEST(Relief, TuilesEcritesParGdal) {
    for (const int cote : {1201, 3601}) {
        Installation inst;
        const auto tuile = test::tuile_gdal_de(inst.relief, 46, 2, cote, [cote](int r, int c) { return colline(cote, r, c); });
        ASSERT_EQ(fs::file_size(tuile), 2u * cote * cote);
        const auto octets = lire_fichier(tuile);
        const auto echantillon = [&](int r, int c) {
            const std::size_t i = 2 * (static_cast<std::size_t>(r) * cote + c);
            return static_cast<double>(static_cast<std::int16_t>(octets[i] << 8 | octets[i + 1]));
        };
        const int n = cote - 1;
        const double pas = 1.0 / n;
        const std::pair<int, int> positions[] = {{n, 0}, {1, n - 1}, {n, n - 1}, {n / 2, 37}, {3, n - 89}, {n - 201, n / 3}};
        std::vector<std::pair<double, double>> points;
        for (const auto& [r, c] : positions) points.emplace_back(46 + (n - r) * pas, 2 + c * pas);
        const auto gdal = test::altitudes_gdal(tuile, points);
        ASSERT_EQ(gdal.size(), points.size());

        Relief relief(inst.relief);
        LecteurRelief lecteur(relief);
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(echantillon(positions[i].first, positions[i].second), gdal[i]) << cote << " " << i;
            const auto a = lecteur.altitude(points[i].first, points[i].second);
            ASSERT_TRUE(a) << cote << " " << i;
            EXPECT_NEAR(*a, gdal[i], 1e-6) << cote << " " << i;
        }
        for (const auto& [r, c, ty, tx] : {std::tuple{400, 700, 0.5, 0.25}, std::tuple{n - 2, 3, 0.9, 0.1},
                                           std::tuple{17, n - 2, 0.3, 0.7}}) {
            const double attendu = (1 - ty) * ((1 - tx) * echantillon(r, c) + tx * echantillon(r, c + 1)) +
                                   ty * ((1 - tx) * echantillon(r + 1, c) + tx * echantillon(r + 1, c + 1));
            const auto a = lecteur.altitude(46 + (n - r - ty) * pas, 2 + (c + tx) * pas);
            ASSERT_TRUE(a);
            EXPECT_NEAR(*a, attendu, 1e-6) << cote << " " << r << " " << c;
        }
        EXPECT_FALSE(lecteur.altitude(47.0, 2.5));  // the next cells
        EXPECT_FALSE(lecteur.altitude(46.5, 3.0));
    }
}

// Eviction by insertion order: after 12 newer cells the first is read
// again; vider() makes a tile installed since seen at once.
TEST(Relief, EvictionEtOubli) {
    Installation inst;
    const auto grille = [](int v) { return octets_hgt(3, [v](int, int) { return v; }); };
    inst.ecrire(20, 0, "hgt", grille(100));
    Relief relief(inst.relief);
    EXPECT_EQ(LecteurRelief(relief).altitude(20.5, 0.5), 100.0);
    inst.ecrire(20, 0, "hgt", grille(1100));
    for (int i = 1; i <= 11; ++i) EXPECT_FALSE(LecteurRelief(relief).altitude(30.5 + i, 0.5));
    EXPECT_EQ(LecteurRelief(relief).altitude(20.5, 0.5), 100.0);  // 12 cells: still cached
    EXPECT_EQ(relief.chargements(), 12u);
    EXPECT_FALSE(LecteurRelief(relief).altitude(60.5, 0.5));  // the 13th evicts the oldest
    EXPECT_EQ(LecteurRelief(relief).altitude(20.5, 0.5), 1100.0);
    EXPECT_EQ(relief.chargements(), 14u);

    // Looked at before its tile came: absent until the cache is emptied.
    EXPECT_FALSE(LecteurRelief(relief).altitude(61.5, 0.5));
    inst.ecrire(61, 0, "hgt", grille(-5));
    EXPECT_FALSE(LecteurRelief(relief).altitude(61.5, 0.5));
    relief.vider();
    EXPECT_EQ(LecteurRelief(relief).altitude(61.5, 0.5), -5.0);
}

// Readers of several threads missing one cell at once: the file is read
// once, not once per thread.
TEST(Relief, ChargementsSimultanesDUneCellule) {
    Installation inst;
    inst.ecrire(46, 2, "hgt", "");
    fs::resize_file(chemin_tuile_relief(inst.relief, 46, 2, "hgt"), 2ull * 3601 * 3601);
    Relief relief(inst.relief);
    constexpr int fils = 8;
    std::barrier depart(fils);
    std::vector<std::optional<double>> valeurs(fils);
    {
        std::vector<std::jthread> groupe;
        for (int i = 0; i < fils; ++i)
            groupe.emplace_back([&, i] {
                LecteurRelief lecteur(relief);
                depart.arrive_and_wait();
                valeurs[i] = lecteur.altitude(46.5, 2.5);
            });
    }
    for (const auto& v : valeurs) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(relief.chargements(), 1u);
}

// A square file larger than a one-arc-second tile, up to a hostile 64 GiB
// (sparse: no disk taken), is no tile and is never read: the cell falls back
// on its sea marker like any wrongly sized file.
TEST(Relief, FichierPlusGrandQuUneTuileNonLu) {
    Installation inst;
    auto creuse = [&](int lat, std::uint64_t cote) {
        inst.ecrire(lat, 0, "hgt", "");
        fs::resize_file(chemin_tuile_relief(inst.relief, lat, 0, "hgt"), 2 * cote * cote);
    };
    creuse(1, 3601);
    creuse(2, 3602);
    creuse(3, 185'364);  // 2 * 185364^2 bytes: 64 GiB
    creuse(4, 185'364);
    inst.ecrire(4, 0, "mer", "");
    Relief relief(inst.relief);
    LecteurRelief lecteur(relief);
    EXPECT_EQ(lecteur.altitude(1.5, 0.5), 0.0);  // the largest tile is still read
    EXPECT_FALSE(lecteur.altitude(2.5, 0.5));
    EXPECT_FALSE(lecteur.altitude(3.5, 0.5));
    EXPECT_EQ(lecteur.altitude(4.5, 0.5), 0.0);
}

}  // namespace
}  // namespace tarvik::carte
