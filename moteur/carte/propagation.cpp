/*
 * Computes the loss of a path from its evenly spaced elevation samples. affaiblissement_profil
 * builds the sums for the line fit and passes them to affaiblissement_sommes, which asks
 * diffraction_deygout for the edge losses and then weighs free space plus diffraction against the
 * plane-earth loss. The diffraction step scans the inside samples block by block for the strongest
 * edge, then calls itself once for each side of it. Sample indices and the bulge refer to the
 * whole profile even within a sub-path, so the full length travels along with every call.
 */
#include "moteur/carte/propagation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik::carte {

namespace {

constexpr double vitesse_lumiere = 299792458;
// At this value the edge formula below gives about 0 dB; further down it would turn negative and
// count as a gain.
constexpr double seuil_diffraction = -0.78;
constexpr double quatre_pi = 12.566370614359172;

// A key that orders doubles as IEEE 754's totalOrder does: -NaN < -inf <
// … < -0 < +0 < … < +inf < +NaN.
std::int64_t cle_ordre_total(double v) {
    auto i = std::bit_cast<std::int64_t>(v);
    // For a negative number the shift yields 63 one bits, which flip everything but the sign, so a
    // larger magnitude sorts lower. Positive numbers are left as they are.
    return i ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(i >> 63) >> 1);
}

double renflement(double x, double longueur) { return x * (longueur - x) / diviseur_renflement; }

// The Fresnel-Kirchhoff parameter of inside samples k = premier .. fin - 1
// (at most `bloc_nu` of them) into `nu`, each computed as in the scan of
// diffraction_deygout. Two samples at once where SSE2 is there: its
// division and square root round as the scalar ones do, so the values are
// the same bits.
constexpr std::size_t bloc_nu = 64;

void parametres_nu(const double* profil, double pas, double longueur, std::size_t debut, std::size_t premier,
                   std::size_t fin, double s, double h_debut, double h_fin, double lambda, double* nu) {
    std::size_t k = premier;
#if defined(__SSE2__)
    const __m128d v_pas = _mm_set1_pd(pas), v_s = _mm_set1_pd(s), v_deux_s = _mm_set1_pd(2 * s),
                  v_long = _mm_set1_pd(longueur), v_div = _mm_set1_pd(diviseur_renflement),
                  v_hd = _mm_set1_pd(h_debut), v_ecart = _mm_set1_pd(h_fin - h_debut), v_lambda = _mm_set1_pd(lambda);
    for (; k + 2 <= fin; k += 2) {
        // _mm_set_pd takes the high lane first: writing k + 1 before k puts k in the low lane,
        // matching the load and store order.
        const __m128d rang = _mm_set_pd(static_cast<double>(k + 1 - debut), static_cast<double>(k - debut));
        const __m128d place = _mm_set_pd(static_cast<double>(k + 1), static_cast<double>(k));
        const __m128d d1 = _mm_mul_pd(v_pas, rang), d2 = _mm_sub_pd(v_s, d1);
        const __m128d x = _mm_mul_pd(v_pas, place);
        const __m128d visee = _mm_add_pd(v_hd, _mm_div_pd(_mm_mul_pd(v_ecart, d1), v_s));
        const __m128d bombe = _mm_div_pd(_mm_mul_pd(x, _mm_sub_pd(v_long, x)), v_div);
        const __m128d h = _mm_sub_pd(_mm_add_pd(_mm_loadu_pd(profil + k), bombe), visee);
        // The grouping follows the scalar line's left-to-right evaluation. Regrouping the factors
        // could change the rounding, and with it which of two close samples wins.
        const __m128d q = _mm_div_pd(v_deux_s, _mm_mul_pd(_mm_mul_pd(v_lambda, d1), d2));
        _mm_storeu_pd(nu + (k - premier), _mm_mul_pd(h, _mm_sqrt_pd(q)));
    }
#endif
    // Takes the odd sample left by the pairs, or the whole block without SSE2.
    for (; k < fin; ++k) {
        const double d1 = pas * static_cast<double>(k - debut), d2 = s - d1;
        const double x = pas * static_cast<double>(k);
        const double visee = h_debut + (h_fin - h_debut) * d1 / s;
        const double h = profil[k] + renflement(x, longueur) - visee;
        // k lies strictly between debut and fin, so neither d1 nor d2 is zero. With lambda 0.345
        // m, an edge 10 m above the line of sight midway along 1000 m gives about 1.52.
        nu[k - premier] = h * std::sqrt(2 * s / (lambda * d1 * d2));
    }
}

}  // namespace

Affaiblissement diffraction_deygout(std::span<const double> profil, double pas, double longueur, std::size_t debut,
                                    std::size_t fin, bool aretes_secondaires, double h_debut, double h_fin,
                                    double lambda) {
    // Neighbouring ends have no sample between them, as happens on one side when the main edge
    // stands next to an antenna.
    if (debut + 1 >= fin) return {};
    const double s = pas * static_cast<double>(fin - debut);
    std::size_t m = debut + 1;
    double nu_m = 0;
    std::int64_t cle_m = 0;
    double nu[bloc_nu];
    for (std::size_t premier = debut + 1; premier < fin; premier += bloc_nu) {
        const std::size_t jusqua = std::min(fin, premier + bloc_nu);
        parametres_nu(profil.data(), pas, longueur, debut, premier, jusqua, s, h_debut, h_fin, lambda, nu);
        for (std::size_t k = premier; k < jusqua; ++k) {
            // The later of equal maxima wins: ">=".
            const std::int64_t cle = cle_ordre_total(nu[k - premier]);
            // The first sample is taken whatever its key: the initial 0 is the key of +0, which no
            // negative parameter would beat on a path that is clear everywhere.
            if (k == debut + 1 || cle >= cle_m) {
                m = k;
                nu_m = nu[k - premier];
                cle_m = cle;
            }
        }
    }
    if (nu_m <= seuil_diffraction) return {};
    const double t = nu_m - 0.1;
    // An edge that just touches the line of sight (parameter 0) already costs about 6 dB, and one
    // at 1.52 about 16.9 dB.
    double perte = 6.9 + 20 * std::log10(std::sqrt(t * t + 1) + t);
    if (aretes_secondaires) {
        // The edge's top becomes an antenna end for both sub-paths, so it has to include the bulge
        // that their own samples receive. Passing false stops the recursion after one level, and
        // only the losses are added, which leaves the main edge as the reported obstacle.
        const double sommet = profil[m] + renflement(pas * static_cast<double>(m), longueur);
        perte += diffraction_deygout(profil, pas, longueur, debut, m, false, h_debut, sommet, lambda).perte_db;
        perte += diffraction_deygout(profil, pas, longueur, m, fin, false, sommet, h_fin, lambda).perte_db;
    }
    Affaiblissement a{.perte_db = perte};
    // Between -0.78 and 0 the edge adds loss without cutting the line of sight, so no obstacle is
    // set.
    if (nu_m > 0) a.obstacle = m;
    return a;
}

Affaiblissement affaiblissement_profil(std::span<const double> profil, double pas, double frequence_mhz, double hauteur_m) {
    SommesProfil sommes;
    for (std::size_t k = 0; k < profil.size(); ++k) sommes.ajouter(pas * static_cast<double>(k), profil[k]);
    return affaiblissement_sommes(profil, pas, frequence_mhz, hauteur_m, sommes);
}

Affaiblissement affaiblissement_sommes(std::span<const double> profil, double pas, double frequence_mhz,
                                       double hauteur_m, const SommesProfil& sommes) {
    const std::size_t n = profil.size();
    // Written as a negation so that a NaN spacing is refused too; the result is then a zero loss.
    if (n < 2 || !(pas > 0)) return {};
    const double longueur = pas * static_cast<double>(n - 1);
    const double lambda = vitesse_lumiere / (frequence_mhz * 1000000);
    const double a_haut = profil[0] + hauteur_m, b_haut = profil[n - 1] + hauteur_m;
    const Affaiblissement diffraction = diffraction_deygout(profil, pas, longueur, 0, n - 1, true, a_haut, b_haut, lambda);

    // Bound by position, in the declaration order of SommesProfil.
    const auto [sx, sz, sxx, sxz] = sommes;
    const double nd = static_cast<double>(n);
    const double pente = (nd * sxz - sz * sx) / (nd * sxx - sx * sx), origine = (sz - sx * pente) / nd;
    // fmax passes over NaN: a degenerate fit leaves the antenna's own height.
    const double hte = std::fmax(a_haut - origine, hauteur_m);
    // With a 10 m antenna, a station 30 m above the fitted line counts as 40 m high, while one
    // below the line keeps its 10 m.
    const double hre = std::fmax(b_haut - (origine + pente * longueur), hauteur_m);

    const double espace_libre = 20 * std::log10(quatre_pi * longueur / lambda);
    const double sol_plan = 40 * std::log10(longueur) - 20 * std::log10(hte * hre);
    // Over 10 km at 869.525 MHz, free space costs about 111.2 dB, while the plane-earth loss with
    // both heights at 10 m is 160 - 40 = 120 dB and wins unless diffraction adds more than 8.8 dB.
    // The obstacle is reported whichever loss wins.
    return {.perte_db = std::fmax(espace_libre + diffraction.perte_db, sol_plan), .obstacle = diffraction.obstacle};
}

}  // namespace tarvik::carte
