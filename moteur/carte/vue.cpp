/*
 * Works out which ground can be seen around an observer in two passes. Sizes derived from the
 * clamped radius come first, and both passes index by them: one flat array holds a row of
 * echantillons + 1 samples per radial, row r pointing r steps clockwise from north. Workers fill
 * separate slices of that array, and once they are joined each cell of a north-up square grid
 * takes the value of its nearest radial sample. The finished grid is a plain value that a last
 * function turns into JSON.
 */
#include "moteur/carte/vue.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <thread>

#include "moteur/commun/erreur.h"

namespace tarvik::carte {

namespace {

constexpr double deux_pi = 2 * std::numbers::pi;

// Longitude steps divide by this; never below 0.05, so a point near a pole
// gives a narrow grid instead of infinite steps.
double cosinus_borne(double latitude) {
    return std::max(std::cos(latitude * std::numbers::pi / 180), 0.05);
}

// sysconf gives -1 when the count cannot be had; the fallback keeps the result above zero, since
// calculer_vue divides by it.
unsigned processeurs() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 4;
}

}  // namespace

// Out-of-range requests are clamped, not refused. For 10 km: steps of 30 m, ceil(62832 / 60) =
// 1048 radials, 334 samples (the last at 10020 m, just past the radius), cells of 60 m and 334
// cells a side. At the rim, neighbouring radials are about two steps apart, which is also the size
// of a cell.
ParametresVue parametres_vue(double hauteur_m, double rayon_km) {
    ParametresVue p;
    p.rayon_m = std::clamp(rayon_km * 1000, 500.0, 30000.0);
    p.oeil_m = std::clamp(hauteur_m, 0.0, 200.0);
    p.pas_m = std::max(p.rayon_m / 400, 30.0);
    p.rayons = static_cast<std::uint32_t>(std::clamp(std::ceil(deux_pi * p.rayon_m / (2 * p.pas_m)), 360.0, 2880.0));
    p.echantillons = static_cast<std::uint32_t>(std::ceil(p.rayon_m / p.pas_m));
    p.cellule_m = std::max(2 * p.pas_m, 2 * p.rayon_m / 600);
    p.cote = static_cast<std::uint32_t>(std::clamp(std::ceil(2 * p.rayon_m / p.cellule_m), 1.0, 600.0));
    return p;
}

void rayons_vue(Relief& relief, std::uint32_t premier, std::span<std::int8_t> sorties, std::uint32_t rayons,
                std::uint32_t echantillons, double pas_m, double longitude, double latitude, double hauteur_cible_m,
                double altitude_oeil) {
    LecteurRelief lecteur(relief);
    const std::size_t longueur = std::size_t{echantillons} + 1;
    const double c = cosinus_borne(latitude);
    for (std::size_t n = 0; n * longueur < sorties.size(); ++n) {
        std::int8_t* sortie = sorties.data() + n * longueur;
        const double theta = static_cast<double>(premier + n) * deux_pi / rayons;
        // Bearings run clockwise from north, so the cosine moves the latitude and the sine the
        // longitude; calculer_vue looks radials up by the same convention.
        const double dlat = std::cos(theta) * degres_par_metre, dlon = std::sin(theta) * degres_par_metre / c;
        // The observer's own place counts as seen; starting the loop at 1 also keeps the divisions
        // by d away from zero.
        sortie[0] = 1;
        // With minus infinity the first sample that has an elevation is always seen.
        double pente_max = -std::numeric_limits<double>::infinity();
        for (std::uint32_t k = 1; k <= echantillons; ++k) {
            const double d = pas_m * k;
            const auto z = lecteur.altitude(latitude + dlat * d, longitude + dlon * d);
            if (!z) {
                sortie[k] = -1;  // neither hides nor reveals what lies behind
                continue;
            }
            // At 10 km the ground drops by 10000² / 14865687.2, about 6.7 m.
            const double sol = *z - d * d / diviseur_courbure;
            // The target's height helps it to be seen but must not hide what lies behind, so it
            // enters this test and not the horizon kept below.
            sortie[k] = (sol + hauteur_cible_m - altitude_oeil) / d >= pente_max ? 1 : 0;
            if (k < echantillons) pente_max = std::max(pente_max, (sol - altitude_oeil) / d);
        }
    }
}

VueDepuisPoint calculer_vue(double longitude, double latitude, double hauteur_m, double hauteur_cible_m,
                            double rayon_km, Relief& relief) {
    const ParametresVue p = parametres_vue(hauteur_m, rayon_km);
    const auto sol = LecteurRelief(relief).altitude(latitude, longitude);
    if (!sol) throw Erreur("Pas de relief installé à cet endroit.", "No relief is installed at this place.");
    const double oeil = *sol + p.oeil_m;

    const std::size_t longueur = std::size_t{p.echantillons} + 1;
    std::vector<std::int8_t> radiales(longueur * p.rayons);
    const std::uint32_t ouvriers = std::min<std::uint32_t>(processeurs(), p.rayons);
    // Rounded up so that no radial is left over: 1257 radials for 8 workers give 158 each and 151
    // to the last.
    const std::uint32_t par_ouvrier = (p.rayons + ouvriers - 1) / ouvriers;
    {
        // Declared before the threads: if starting one throws, the threads are joined before the
        // slots they write to are destroyed.
        std::vector<std::exception_ptr> echecs;
        std::vector<std::jthread> fils;
        echecs.reserve(ouvriers);  // the workers hold pointers into it
        fils.reserve(ouvriers);
        for (std::uint32_t debut = 0; debut < p.rayons; debut += par_ouvrier) {
            const std::uint32_t fin = std::min(p.rayons, debut + par_ouvrier);
            echecs.emplace_back();
            // An exception leaving a thread's function would end the program, so each worker
            // stores its own for rethrowing after the join.
            fils.emplace_back([&, debut, fin, echec = &echecs.back()] {
                try {
                    rayons_vue(relief, debut, std::span(radiales).subspan(debut * longueur, (fin - debut) * longueur),
                               p.rayons, p.echantillons, p.pas_m, longitude, latitude, hauteur_cible_m, oeil);
                } catch (...) {
                    *echec = std::current_exception();
                }
            });
        }
        fils.clear();  // joins every worker
        for (const auto& e : echecs)
            if (e) std::rethrow_exception(e);
    }

    VueDepuisPoint vue;
    vue.largeur = vue.hauteur = p.cote;
    vue.vues.assign(std::size_t{p.cote} * p.cote, -128);
    const double demi = 0.5 * p.cote;
    std::size_t vus = 0, caches = 0;
    for (std::uint32_t j = 0; j < p.cote; ++j)
        for (std::uint32_t i = 0; i < p.cote; ++i) {
            // Metres north and east from the observer to the cell's centre; row 0 is the
            // northernmost. With 334 cells of 60 m, row 0 lies 60 × 166.5 = 9990 m north.
            const double n = p.cellule_m * (demi - j - 0.5), e = p.cellule_m * (i + 0.5 - demi);
            const double d = std::sqrt(n * n + e * e);
            if (d > p.rayon_m) continue;
            const auto k = static_cast<std::size_t>(std::round(d / p.pas_m));
            double a = std::fmod(std::atan2(e, n), deux_pi);
            if (a < 0) a += deux_pi;
            // A bearing just under a full turn rounds up to the number of radials, and the modulo
            // brings it back to radial 0.
            const auto rayon = static_cast<std::size_t>(std::round(a / deux_pi * p.rayons)) % p.rayons;
            if (k >= longueur) continue;
            const std::int8_t v = radiales[rayon * longueur + k];
            // Cells without elevation keep -128 and stay out of the visible share.
            if (v < 0) continue;
            vue.vues[std::size_t{j} * p.cote + i] = v;
            ++(v ? vus : caches);
        }
    vue.part_vue = vus + caches ? static_cast<double>(vus) / static_cast<double>(vus + caches) : 0;
    vue.pas_lat = p.cellule_m * degres_par_metre;
    // The same bounded cosine as in rayons_vue, so that the grid and the radials agree on the
    // ground.
    vue.pas_lon = vue.pas_lat / cosinus_borne(latitude);
    vue.ouest = longitude - demi * vue.pas_lon;
    vue.nord = latitude + demi * vue.pas_lat;
    vue.altitude_observateur_m = std::round(*sol);
    return vue;
}

nlohmann::ordered_json vue_json(const VueDepuisPoint& vue) {
    nlohmann::ordered_json j;
    j["nord_ouest"] = {vue.ouest, vue.nord};
    j["pas_lon"] = vue.pas_lon;
    j["pas_lat"] = vue.pas_lat;
    j["largeur"] = vue.largeur;
    j["hauteur"] = vue.hauteur;
    auto& vues = j["vues"] = nlohmann::ordered_json::array();
    vues.get_ref<nlohmann::ordered_json::array_t&>().reserve(vue.vues.size());
    for (const std::int8_t v : vue.vues) vues.push_back(static_cast<int>(v));
    j["altitude_observateur_m"] = vue.altitude_observateur_m;
    j["part_vue"] = vue.part_vue;
    return j;
}

}  // namespace tarvik::carte
