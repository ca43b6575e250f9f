// The path-loss model on profiles whose answers are known (the reference
// figures are one table in couverture_test.cpp): the diffraction over flat
// ground, walls that cut the line of sight, end samples that are never
// edges, one level of secondary edges, and fits above the antennas.
#include "moteur/carte/propagation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tarvik::carte {
namespace {

constexpr double f = 869.525;
constexpr double lambda = 299792458 / (f * 1e6);

// The diffraction alone on flat ground 10 km long: the bulge enters the
// first Fresnel zone without rising above the line; with 10 m antennas the
// loss is free space plus that diffraction.
TEST(Propagation, DiffractionSurSolPlat) {
    const std::vector<double> plat(334, 120.0);
    const double pas = 10000.0 / 333;
    const auto d = diffraction_deygout(plat, pas, 10000, 0, 333, true, 121.5, 121.5, lambda);
    EXPECT_NEAR(d.perte_db, 18.1, 0.05);
    EXPECT_FALSE(d.obstacle);
    EXPECT_NEAR(affaiblissement_profil(plat, pas, f, 10).perte_db - 20 * std::log10(4 * M_PI * 10000 / lambda),
                diffraction_deygout(plat, pas, 10000, 0, 333, true, 130, 130, lambda).perte_db, 1e-9);
    // Free space over 0.2 m, the path of two stations at one place.
    EXPECT_NEAR(affaiblissement_profil(std::vector<double>{5, 5}, 0.2, f, 1.5).perte_db, 17.254, 5e-4);
}

// A wall cuts the line: it is the obstacle, and the later of two equal
// walls is reported; the end samples never count, however high.
TEST(Propagation, ObstaclesEtBouts) {
    std::vector<double> p(101, 0.0);
    p[30] = 200;
    auto a = affaiblissement_profil(p, 30, f, 10);
    ASSERT_TRUE(a.obstacle);
    EXPECT_EQ(*a.obstacle, 30u);
    const double une_arete = a.perte_db;

    p[70] = 200;  // the same ν at 70: farther along wins, and it adds a secondary edge
    a = affaiblissement_profil(p, 30, f, 10);
    ASSERT_TRUE(a.obstacle);
    EXPECT_EQ(*a.obstacle, 70u);
    EXPECT_GT(a.perte_db, une_arete + 10);

    // Ends of 5 km above every inside sample: no edge, nothing reported.
    std::vector<double> bouts(101, 0.0);
    bouts.front() = bouts.back() = 5000;
    const auto b = diffraction_deygout(bouts, 30, 3000, 0, 100, true, 5010, 5010, lambda);
    EXPECT_EQ(b.perte_db, 0);
    EXPECT_FALSE(b.obstacle);

    // An edge within the Fresnel zone but below the line adds loss, unreported.
    std::vector<double> bosse(101, 0.0);
    bosse[50] = 5;
    const auto c = diffraction_deygout(bosse, 30, 3000, 0, 100, true, 10, 10, lambda);
    EXPECT_GT(c.perte_db, 0);
    EXPECT_FALSE(c.obstacle);
    // No inside sample at all.
    EXPECT_EQ(diffraction_deygout(bosse, 30, 3000, 4, 5, true, 10, 10, lambda).perte_db, 0);
}

// Three walls: the main one and one on each side count; a fourth, beyond a
// secondary edge, adds nothing (no deeper recursion).
TEST(Propagation, UnSeulNiveauDAretesSecondaires) {
    std::vector<double> p(201, 0.0);
    p[100] = 300;
    p[50] = p[150] = 120;
    const double trois = affaiblissement_profil(p, 30, f, 10).perte_db;
    p[25] = 60;  // hidden behind the secondary edge at 50, on its own side
    EXPECT_DOUBLE_EQ(affaiblissement_profil(p, 30, f, 10).perte_db, trois);
}

// Ground that stands just below the line of sight all along: the fitted
// line lies almost at the antenna tops, and the effective heights fall back
// to the antennas' own height instead of nearly nothing.
TEST(Propagation, HauteursEffectivesBornees) {
    const double pas = 100, h = 2, d = pas * 49;
    std::vector<double> p(50, 1.5);
    p.front() = p.back() = 0;
    const auto a = affaiblissement_profil(p, pas, f, h);
    EXPECT_NEAR(a.perte_db, 40 * std::log10(d) - 20 * std::log10(h * h), 1e-9);
    EXPECT_FALSE(a.obstacle);
    // A NaN elevation spoils the fit and the diffraction; the plane earth of
    // the antenna heights is what remains.
    std::vector<double> nan(10, 0.0);
    nan[4] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(affaiblissement_profil(nan, 100, f, h).perte_db, 40 * std::log10(900) - 20 * std::log10(h * h));
}

}  // namespace
}  // namespace tarvik::carte
