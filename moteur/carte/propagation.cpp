#include "moteur/carte/propagation.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tarvik::carte {

namespace {

constexpr double vitesse_lumiere = 299792458;
constexpr double seuil_diffraction = -0.78;
constexpr double quatre_pi = 12.566370614359172;

// A key that orders doubles as IEEE 754's totalOrder does: -NaN < -inf <
// … < -0 < +0 < … < +inf < +NaN.
std::int64_t cle_ordre_total(double v) {
    auto i = std::bit_cast<std::int64_t>(v);
    return i ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(i >> 63) >> 1);
}

double renflement(double x, double longueur) { return x * (longueur - x) / diviseur_renflement; }

}  // namespace

Affaiblissement diffraction_deygout(std::span<const double> profil, double pas, double longueur, std::size_t debut,
                                    std::size_t fin, bool aretes_secondaires, double h_debut, double h_fin,
                                    double lambda) {
    if (debut + 1 >= fin) return {};
    const double s = pas * static_cast<double>(fin - debut);
    std::size_t m = debut + 1;
    double nu_m = 0;
    std::int64_t cle_m = 0;
    for (std::size_t k = debut + 1; k < fin; ++k) {
        const double d1 = pas * static_cast<double>(k - debut), d2 = s - d1;
        const double x = pas * static_cast<double>(k);
        const double visee = h_debut + (h_fin - h_debut) * d1 / s;
        const double h = profil[k] + renflement(x, longueur) - visee;
        const double nu = h * std::sqrt(2 * s / (lambda * d1 * d2));
        // The later of equal maxima wins: ">=".
        const std::int64_t cle = cle_ordre_total(nu);
        if (k == debut + 1 || cle >= cle_m) {
            m = k;
            nu_m = nu;
            cle_m = cle;
        }
    }
    if (nu_m <= seuil_diffraction) return {};
    const double t = nu_m - 0.1;
    double perte = 6.9 + 20 * std::log10(std::sqrt(t * t + 1) + t);
    if (aretes_secondaires) {
        const double sommet = profil[m] + renflement(pas * static_cast<double>(m), longueur);
        perte += diffraction_deygout(profil, pas, longueur, debut, m, false, h_debut, sommet, lambda).perte_db;
        perte += diffraction_deygout(profil, pas, longueur, m, fin, false, sommet, h_fin, lambda).perte_db;
    }
    Affaiblissement a{.perte_db = perte};
    if (nu_m > 0) a.obstacle = m;
    return a;
}

Affaiblissement affaiblissement_profil(std::span<const double> profil, double pas, double frequence_mhz, double hauteur_m) {
    const std::size_t n = profil.size();
    if (n < 2 || !(pas > 0)) return {};
    const double longueur = pas * static_cast<double>(n - 1);
    const double lambda = vitesse_lumiere / (frequence_mhz * 1000000);
    const double a_haut = profil[0] + hauteur_m, b_haut = profil[n - 1] + hauteur_m;
    const Affaiblissement diffraction = diffraction_deygout(profil, pas, longueur, 0, n - 1, true, a_haut, b_haut, lambda);

    double sx = 0, sz = 0, sxx = 0, sxz = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double x = pas * static_cast<double>(k);
        sx += x;
        sz += profil[k];
        sxx += x * x;
        sxz += x * profil[k];
    }
    const double nd = static_cast<double>(n);
    const double pente = (nd * sxz - sz * sx) / (nd * sxx - sx * sx), origine = (sz - sx * pente) / nd;
    // fmax passes over NaN: a degenerate fit leaves the antenna's own height.
    const double hte = std::fmax(a_haut - origine, hauteur_m);
    const double hre = std::fmax(b_haut - (origine + pente * longueur), hauteur_m);

    const double espace_libre = 20 * std::log10(quatre_pi * longueur / lambda);
    const double sol_plan = 40 * std::log10(longueur) - 20 * std::log10(hte * hre);
    return {.perte_db = std::fmax(espace_libre + diffraction.perte_db, sol_plan), .obstacle = diffraction.obstacle};
}

}  // namespace tarvik::carte
