/*
 * Computes a raster of radio margins around stations, in two steps. rayons_poste samples the
 * relief along radials out from one station, shared out between threads that run marges_rayons,
 * and yields a polar table of margins in dB. calculer_couverture then lays a longitude and
 * latitude grid over the stations and gives each cell the best of the nearest polar samples. NaN
 * stands for no value until octet_marge turns it into -128. The workers read one Relief, each
 * through its own LecteurRelief.
 */
#include "moteur/carte/couverture.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <thread>

#include "moteur/carte/propagation.h"
#include "moteur/carte/vue.h"
#include "moteur/commun/erreur.h"

namespace tarvik::carte {

namespace {

constexpr double tour = 2 * std::numbers::pi;
constexpr double metres_par_degre = 111195.08023353292;
// The station's own sample has no path to compute a loss on; octet_marge brings this value down to
// 127.
constexpr float marge_poste = std::numeric_limits<float>::max();

// Longitude steps divide by the latitude's cosine: never below 0.05, as for
// the contour lines, so a station near a pole keeps finite steps.
double cosinus_couverture(double latitude_deg) {
    return std::max(std::cos(latitude_deg * std::numbers::pi / 180), 0.05);
}

unsigned processeurs_en_ligne() {
    // The result is never 0, since rayons_poste divides by the number of workers.
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 4;
}

}  // namespace

ParametresCouverture parametres_couverture(double rayon_km) {
    ParametresCouverture p;
    p.rayon_m = std::clamp(rayon_km * 1000, 1000.0, 60000.0);
    p.pas_m = std::max(p.rayon_m / 300, 30.0);
    // Enough radials to leave at most about two steps between neighbours at full range. For 6 km:
    // step 30 m, ceil(2π × 6000 / 60) = 629 radials, 200 samples. At 1 km the formula gives 105
    // and the minimum of 180 applies.
    p.rayons = static_cast<std::uint32_t>(std::max(std::ceil(tour * p.rayon_m / (2 * p.pas_m)), 180.0));
    p.echantillons = static_cast<std::uint32_t>(std::ceil(p.rayon_m / p.pas_m));
    return p;
}

std::int8_t octet_marge(double marge_db) {
    // NaN goes first: std::clamp would let it through and its cast is undefined. Real margins stop
    // at -127, so -128 keeps its one meaning.
    if (std::isnan(marge_db)) return -128;
    return static_cast<std::int8_t>(std::clamp(std::round(marge_db), -127.0, 127.0));
}

void marges_rayons(Relief& relief, std::uint32_t premier, std::span<float> sorties, PositionCarte poste,
                   std::uint32_t echantillons, double pas_m, std::uint32_t rayons, double frequence_mhz,
                   double hauteur_m, double budget_db) {
    LecteurRelief lecteur(relief);
    const std::size_t longueur = std::size_t{echantillons} + 1;
    const auto [lon0, lat0] = poste;
    const double c = cosinus_couverture(lat0);
    std::vector<double> profil(longueur);
    for (std::size_t r = 0; r * longueur < sorties.size(); ++r) {
        float* sortie = sorties.data() + r * longueur;
        const double theta = tour * static_cast<double>(premier + r) / rayons;
        // Angles run clockwise from north, matching the atan2(east, north) of calculer_couverture.
        const double d_lat = std::cos(theta) * degres_par_metre, d_lon = std::sin(theta) * degres_par_metre / c;
        std::size_t lus = 0;
        for (; lus < longueur; ++lus) {
            const double d = static_cast<double>(lus) * pas_m;
            const auto z = lecteur.altitude(lat0 + d * d_lat, longitude_ramenee(lon0 + d * d_lon));
            // The profile ends at the first gap: samples beyond it become NaN even where relief
            // resumes, because the loss is computed on the whole path.
            if (!z) break;
            profil[lus] = *z;
        }
        sortie[0] = marge_poste;
        // Every prefix of the radial takes the sums of the one before.
        SommesProfil sommes;
        if (lus > 0) sommes.ajouter(0, profil[0]);
        for (std::size_t i = 1; i < longueur; ++i) {
            if (i >= lus) {
                sortie[i] = std::numeric_limits<float>::quiet_NaN();
                continue;
            }
            // Added before the call so that the sums cover exactly samples 0 to i, like the prefix
            // passed with them.
            sommes.ajouter(pas_m * static_cast<double>(i), profil[i]);
            sortie[i] = static_cast<float>(
                budget_db -
                affaiblissement_sommes(std::span(profil).first(i + 1), pas_m, frequence_mhz, hauteur_m, sommes).perte_db);
        }
    }
}

std::optional<RayonsPoste> rayons_poste(PositionCarte poste, const ParametresCouverture& p, const HypothesesRadio& h,
                                        Relief& relief) {
    // PositionCarte is longitude then latitude, while altitude takes latitude first.
    if (!LecteurRelief(relief).altitude(poste.second, poste.first)) return std::nullopt;
    RayonsPoste rp{.longitude = poste.first, .latitude = poste.second, .pas_m = p.pas_m, .rayons = p.rayons,
                   .echantillons = p.echantillons};
    const std::size_t longueur = std::size_t{p.echantillons} + 1;
    rp.marges.assign(longueur * p.rayons, 0.0f);
    const std::uint32_t ouvriers = std::min<std::uint32_t>(processeurs_en_ligne(), p.rayons);
    // Rounded up, so there are never more slices than workers: 629 radials over 8 give slices of
    // 79, the last of 76.
    const std::uint32_t tranche = (p.rayons + ouvriers - 1) / ouvriers;
    std::vector<std::exception_ptr> echecs;
    // Declared after echecs and rp, so that if starting a thread throws, the running ones are
    // joined before what they write to is destroyed.
    std::vector<std::jthread> fils;
    echecs.reserve(ouvriers);  // the workers hold pointers into it
    fils.reserve(ouvriers);
    for (std::uint32_t debut = 0; debut < p.rayons; debut += tranche) {
        const std::uint32_t fin = std::min(p.rayons, debut + tranche);
        echecs.emplace_back();
        // debut, fin and echec differ for each worker and are copied; the slices of rp.marges do
        // not overlap, so writing them needs no lock.
        fils.emplace_back([&, debut, fin, echec = &echecs.back()] {
            try {
                marges_rayons(relief, debut, std::span(rp.marges).subspan(debut * longueur, (fin - debut) * longueur),
                              poste, p.echantillons, p.pas_m, p.rayons, h.frequence_mhz, h.hauteur_antenne_m,
                              h.budget_db());
            } catch (...) {
                *echec = std::current_exception();
            }
        });
    }
    fils.clear();  // joins every worker
    for (const auto& e : echecs)
        if (e) std::rethrow_exception(e);
    return rp;
}

CouvertureRadio calculer_couverture(const std::vector<PositionCarte>& postes, double rayon_km, const HypothesesRadio& h,
                                    Relief& relief) {
    if (postes.empty()) throw Erreur("Aucun poste positionné.", "No station has a position.");
    const ParametresCouverture p = parametres_couverture(rayon_km);
    std::vector<RayonsPoste> stations;
    for (const auto& poste : postes)
        if (auto r = rayons_poste(poste, p, h, relief)) stations.push_back(std::move(*r));
    if (stations.empty())
        throw Erreur("Pas de relief installé à l'emplacement des postes : installez le pack de relief de la région "
                     "depuis la page Packs.",
                     "No relief is installed where the stations are: install the region's relief pack from the Packs page.");

    const double grand = std::numeric_limits<double>::max();
    double ouest = grand, est = -grand, sud = grand, nord = -grand;
    const double portee = p.rayon_m * degres_par_metre;
    for (const auto& s : stations) {
        const double c = cosinus_couverture(s.latitude);
        // fmin and fmax pass over NaN.
        ouest = std::fmin(ouest, s.longitude - portee / c);
        est = std::fmax(est, s.longitude + portee / c);
        sud = std::fmin(sud, s.latitude - portee);
        nord = std::fmax(nord, s.latitude + portee);
    }
    const double c = cosinus_couverture((nord + sud) / 2);
    // At least two radial steps, and coarse enough for 600 cells on the longer side. One station
    // at 6 km: max(60, 12000 / 600 = 20) = 60 m, about 200 cells a side.
    const double cellule = std::max(2 * p.pas_m, std::max((est - ouest) * c, nord - sud) / degres_par_metre / 600);
    CouvertureRadio g{.ouest = ouest, .nord = nord, .hypotheses = h,
                      .postes_ignores = static_cast<std::uint32_t>(postes.size() - stations.size())};
    g.pas_lat = cellule * degres_par_metre;
    g.pas_lon = g.pas_lat / c;
    g.largeur = static_cast<std::uint32_t>(std::clamp(std::ceil((est - ouest) / g.pas_lon), 1.0, 600.0));
    g.hauteur = static_cast<std::uint32_t>(std::clamp(std::ceil((nord - sud) / g.pas_lat), 1.0, 600.0));
    g.marges.assign(std::size_t{g.largeur} * g.hauteur, -128);

    std::vector<double> cosinus;
    for (const auto& s : stations) cosinus.push_back(cosinus_couverture(s.latitude));
    for (std::uint32_t j = 0; j < g.hauteur; ++j) {
        const double lat = nord - g.pas_lat * (j + 0.5);
        for (std::uint32_t i = 0; i < g.largeur; ++i) {
            const double lon = ouest + g.pas_lon * (i + 0.5);
            // Stays NaN, hence -128 in the grid, when no station gives the cell a value.
            double meilleure = std::numeric_limits<double>::quiet_NaN();
            for (std::size_t n = 0; n < stations.size(); ++n) {
                const auto& s = stations[n];
                // Uses the cosine the radials were cast with, so a point falls back on the sample
                // taken there.
                const double e = (lon - s.longitude) * metres_par_degre * cosinus[n];
                const double no = (lat - s.latitude) * metres_par_degre;
                double a = std::fmod(std::atan2(e, no), tour);
                if (a < 0) a += tour;
                // An angle just under a full turn can round up to s.rayons, and the modulo brings
                // it back to radial 0: 359.9 degrees with 629 radials gives 629, then 0.
                const auto rayon = static_cast<std::uint32_t>(
                    static_cast<std::uint64_t>(std::round(a / tour * s.rayons)) % s.rayons);
                const double k = std::round(std::sqrt(e * e + no * no) / s.pas_m);
                // Corners of the extent can lie beyond the range; k equal to echantillons is still
                // valid, as each radial holds one sample more.
                if (!(k <= s.echantillons)) continue;
                meilleure = std::fmax(meilleure, s.marge(rayon, static_cast<std::uint32_t>(k)));
            }
            g.marges[std::size_t{j} * g.largeur + i] = octet_marge(meilleure);
        }
    }
    return g;
}

nlohmann::ordered_json couverture_json(const CouvertureRadio& c) {
    nlohmann::ordered_json j;
    j["nord_ouest"] = {c.ouest, c.nord};
    j["pas_lon"] = c.pas_lon;
    j["pas_lat"] = c.pas_lat;
    j["largeur"] = c.largeur;
    j["hauteur"] = c.hauteur;
    // Filled before the next key is added: ordered_json keeps its members in a vector, which may
    // then move and invalidate this reference.
    auto& marges = j["marges"] = nlohmann::ordered_json::array();
    marges.get_ref<nlohmann::ordered_json::array_t&>().reserve(c.marges.size());
    for (const std::int8_t v : c.marges) marges.push_back(static_cast<int>(v));
    j["hypotheses"] = hypotheses_json(c.hypotheses);
    j["postes_ignores"] = c.postes_ignores;
    return j;
}

}  // namespace tarvik::carte
