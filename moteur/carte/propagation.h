// The loss of a radio path over a terrain profile: the larger of free space
// plus knife-edge diffraction (Deygout's method over the terrain raised by a
// 4/3 earth's bulge: the main edge and one edge on each side of it) and the
// two-ray plane-earth loss with antenna heights taken above a straight line
// fitted through the profile. Pure: it allocates nothing and reads nothing
// but its arguments, so coverage workers call it side by side.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace tarvik::carte {

// Twice an effective earth radius of 4/3 × 6 371 008.8 m: the bulge at x
// metres along a path of D metres is x (D - x) / this.
inline constexpr double diviseur_renflement = 16989356.8;

struct Affaiblissement {
    double perte_db = 0;
    std::optional<std::size_t> obstacle;  // sample of the main edge, when it cuts the line of sight
};

// `profil` holds n ≥ 2 elevations in metres, `pas` metres apart; the
// antennas stand `hauteur_m` above the first and the last sample.
Affaiblissement affaiblissement_profil(std::span<const double> profil, double pas, double frequence_mhz, double hauteur_m);

// The least-squares sums over a profile's first samples, added one sample
// at a time: a radial's prefixes share them instead of summing again.
struct SommesProfil {
    double sx = 0, sz = 0, sxx = 0, sxz = 0;
    // Sample k, at x = pas × k.
    void ajouter(double x, double z) {
        sx += x;
        sz += z;
        sxx += x * x;
        sxz += x * z;
    }
};

// As affaiblissement_profil, with the sums of exactly these samples given.
Affaiblissement affaiblissement_sommes(std::span<const double> profil, double pas, double frequence_mhz,
                                       double hauteur_m, const SommesProfil& sommes);

// Diffraction loss of the sub-path debut .. fin (sample indices) between
// line-of-sight ends h_debut and h_fin above sea level; `longueur` is the
// whole path's length, which the bulge is measured along. With
// `aretes_secondaires` the main edge's two sides add one edge each.
Affaiblissement diffraction_deygout(std::span<const double> profil, double pas, double longueur, std::size_t debut,
                                    std::size_t fin, bool aretes_secondaires, double h_debut, double h_fin,
                                    double lambda);

}  // namespace tarvik::carte
