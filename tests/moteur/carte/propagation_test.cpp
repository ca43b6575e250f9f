// The path-loss model on profiles whose answers are known (the reference
// figures are one table in couverture_test.cpp): the diffraction over flat
// ground, walls that cut the line of sight, end samples that are never
// edges, one level of secondary edges, and fits above the antennas.
#include "moteur/carte/propagation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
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

// The model written plainly, one sample at a time and every prefix summed
// again: what the shared sums and the two-at-a-time scan must give, bit for bit.
Affaiblissement deygout_pas_a_pas(const std::vector<double>& z, double pas, double longueur, std::size_t debut,
                                  std::size_t fin, bool secondaires, double hd, double hf) {
    if (debut + 1 >= fin) return {};
    const double s = pas * static_cast<double>(fin - debut);
    const auto cle = [](double v) {
        auto i = std::bit_cast<std::int64_t>(v);
        return i ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(i >> 63) >> 1);
    };
    std::size_t m = debut + 1;
    double nu_m = 0;
    for (std::size_t k = debut + 1; k < fin; ++k) {
        const double d1 = pas * static_cast<double>(k - debut), d2 = s - d1, x = pas * static_cast<double>(k);
        const double h = z[k] + x * (longueur - x) / diviseur_renflement - (hd + (hf - hd) * d1 / s);
        const double nu = h * std::sqrt(2 * s / (lambda * d1 * d2));
        if (k == debut + 1 || cle(nu) >= cle(nu_m)) m = k, nu_m = nu;
    }
    if (nu_m <= -0.78) return {};
    const double t = nu_m - 0.1;
    double perte = 6.9 + 20 * std::log10(std::sqrt(t * t + 1) + t);
    if (secondaires) {
        const double sommet = z[m] + pas * static_cast<double>(m) * (longueur - pas * static_cast<double>(m)) / diviseur_renflement;
        perte += deygout_pas_a_pas(z, pas, longueur, debut, m, false, hd, sommet).perte_db;
        perte += deygout_pas_a_pas(z, pas, longueur, m, fin, false, sommet, hf).perte_db;
    }
    return {perte, nu_m > 0 ? std::optional<std::size_t>(m) : std::nullopt};
}

TEST(Propagation, LesPrefixesDUnRayonDonnentLesMemesBitsQueLeModeleSommeAChaquePas) {
    std::mt19937 alea(7);
    const double h = 10;
    for (int essai = 0; essai < 60; ++essai) {
        const double pas = essai % 3 == 0 ? 78.125 : 30 + alea() % 200;
        std::vector<double> z(2 + alea() % 160);
        for (std::size_t k = 0; k < z.size(); ++k)
            z[k] = essai % 4 == 0 ? 120 : 400 + 150 * std::sin(static_cast<double>(k * (1 + alea() % 3)) / 7) +
                                             static_cast<double>(alea() % 40);
        if (essai % 5 == 0) z[alea() % z.size()] = std::numeric_limits<double>::quiet_NaN();
        SommesProfil sommes;
        for (std::size_t n = 1; n <= z.size(); ++n) {
            sommes.ajouter(pas * static_cast<double>(n - 1), z[n - 1]);
            if (n < 2) continue;
            const std::vector<double> prefixe(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(n));
            const double longueur = pas * static_cast<double>(n - 1);
            const Affaiblissement d = deygout_pas_a_pas(prefixe, pas, longueur, 0, n - 1, true, z[0] + h, z[n - 1] + h);
            const Affaiblissement a = diffraction_deygout(prefixe, pas, longueur, 0, n - 1, true, z[0] + h, z[n - 1] + h, lambda);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(a.perte_db), std::bit_cast<std::uint64_t>(d.perte_db))
                << "essai " << essai << ", " << n << " samples: " << a.perte_db << " for " << d.perte_db;
            ASSERT_EQ(a.obstacle, d.obstacle) << "essai " << essai << ", " << n << " samples";
            const double partage = affaiblissement_sommes(prefixe, pas, f, h, sommes).perte_db;
            const double entier = affaiblissement_profil(prefixe, pas, f, h).perte_db;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(partage), std::bit_cast<std::uint64_t>(entier))
                << "essai " << essai << ", " << n << " samples";
        }
    }
}

}  // namespace
}  // namespace tarvik::carte
