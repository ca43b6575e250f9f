/*
 * Turns elevations into contour lines: calculer_courbes samples a grid of nodes, courbes_de_grille
 * walks the levels upwards, and segments_niveau gives it each level's crossings as pairs of grid
 * edges. Two pieces meet exactly when their Arete values are equal, so joining needs no tolerance
 * on floating-point positions. point_courbe places the edges on the map only once a line is
 * complete. One IndexAretes serves all the levels and has to be emptied between them.
 */
#include "moteur/carte/courbes.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>

#include "moteur/carte/vue.h"

namespace tarvik::carte {

namespace {

// Checked between levels only: the level that passes the budget is finished, then the higher ones
// are left out, so the total can exceed this number.
constexpr std::size_t budget_points = 250000;

// Sides of a cell: 0 north, 1 east, 2 south, 3 west.
Arete cote_cellule(std::uint32_t r, std::uint32_t j, int cote) {
    // A side shared by two cells has to give the same Arete from both: the south side of (r, j)
    // and the north side of (r + 1, j) are both {r + 1, j, false}. Joining segments rests on this.
    switch (cote) {
        case 0: return {r, j, false};
        case 1: return {r, j + 1, true};
        case 2: return {r + 1, j, false};
        default: return {r, j, true};
    }
}

// Each edge ends at most two segments (one per cell beside it): two slots
// per edge, reset after each level for the edges that were used.
class IndexAretes {
public:
    explicit IndexAretes(const GrilleCourbes& g) : colonnes_(g.colonnes), slots_(std::size_t{g.lignes} * g.colonnes * 4, vide) {}
    void ajouter(const Arete& a, std::uint32_t segment) {
        const std::size_t i = base(a);
        if (slots_[i] == vide) {
            slots_[i] = segment;
            utilises_.push_back(i);
        } else {
            slots_[i + 1] = segment;
        }
    }
    const std::uint32_t* slots(const Arete& a) const { return &slots_[base(a)]; }
    void vider() {
        for (const std::size_t i : utilises_) slots_[i] = slots_[i + 1] = vide;
        utilises_.clear();
    }
    static constexpr std::uint32_t vide = std::numeric_limits<std::uint32_t>::max();

private:
    // Four slots per node: two for its horizontal edge, then two for its vertical one. With 10
    // columns, the vertical edge of node (1, 3) starts at ((10 + 3) * 2 + 1) * 2 = 54.
    std::size_t base(const Arete& a) const { return ((std::size_t{a.r} * colonnes_ + a.k) * 2 + a.verticale) * 2; }
    std::size_t colonnes_;
    std::vector<std::uint32_t> slots_;
    std::vector<std::size_t> utilises_;
};

}  // namespace

GrilleCourbes grille_courbes(double ouest, double sud, double est, double nord) {
    GrilleCourbes g;
    if (!(est > ouest) || !(nord > sud) || !std::isfinite(est - ouest) || !std::isfinite(nord - sud)) return g;
    const double c = std::max(std::cos((sud + nord) / 2 * std::numbers::pi / 180), 0.05);
    const double largeur_m = (est - ouest) / degres_par_metre * c, hauteur_m = (nord - sud) / degres_par_metre;
    // The longer side is cut in 360, but never finer than 30 m: a 36 km side gives 100 m cells, a
    // 7.2 km side 30 m cells and not 20 m.
    const double cellule = std::max(std::max(largeur_m, hauteur_m) / 360, 30.0);
    g.ouest = ouest;
    g.nord = nord;
    g.pas_lat = cellule * degres_par_metre;
    // Keeps cells square on the ground at the middle latitude: at 60 degrees a step spans twice as
    // many degrees of longitude as of latitude.
    g.pas_lon = g.pas_lat / c;
    const double colonnes = std::ceil((est - ouest) / g.pas_lon) + 1, lignes = std::ceil((nord - sud) / g.pas_lat) + 1;
    if (!(colonnes <= 1e6 && lignes <= 1e6)) return {};
    g.colonnes = static_cast<std::uint32_t>(colonnes);
    g.lignes = static_cast<std::uint32_t>(lignes);
    return g;
}

GrilleCourbes echantillonner_courbes(double ouest, double sud, double est, double nord, Relief& relief) {
    GrilleCourbes g = grille_courbes(ouest, sud, est, nord);
    LecteurRelief lecteur(relief);
    g.valeurs.reserve(std::size_t{g.lignes} * g.colonnes);
    for (std::uint32_t r = 0; r < g.lignes; ++r)
        for (std::uint32_t k = 0; k < g.colonnes; ++k) {
            const auto z = lecteur.altitude(g.nord - r * g.pas_lat, g.ouest + k * g.pas_lon);
            g.valeurs.push_back(z ? *z : std::numeric_limits<double>::quiet_NaN());
        }
    return g;
}

std::vector<Segment> segments_niveau(const GrilleCourbes& g, double niveau) {
    std::vector<Segment> segments;
    const auto ajouter = [&](std::uint32_t r, std::uint32_t j, int de, int vers) {
        segments.emplace_back(cote_cellule(r, j, de), cote_cellule(r, j, vers));
    };
    for (std::uint32_t r = 0; r + 1 < g.lignes; ++r)
        for (std::uint32_t j = 0; j + 1 < g.colonnes; ++j) {
            const double no = g.valeur(r, j), ne = g.valeur(r, j + 1), se = g.valeur(r + 1, j + 1),
                         so = g.valeur(r + 1, j);
            // One missing corner leaves the cell out, so lines end open where the relief does.
            if (std::isnan(no) || std::isnan(ne) || std::isnan(se) || std::isnan(so)) continue;
            // One bit per corner at or above the level: north-west 1, north-east 2, south-east 4,
            // south-west 8. Opposite patterns such as 1 and 14 cut the same sides; 0 and 15 cut
            // none.
            const int cas = (no >= niveau) | (ne >= niveau) << 1 | (se >= niveau) << 2 | (so >= niveau) << 3;
            const bool centre_haut = (no + ne + se + so) / 4 >= niveau;
            switch (cas) {
                case 1: case 14: ajouter(r, j, 3, 0); break;
                case 2: case 13: ajouter(r, j, 0, 1); break;
                case 3: case 12: ajouter(r, j, 3, 1); break;
                case 4: case 11: ajouter(r, j, 1, 2); break;
                case 6: case 9: ajouter(r, j, 0, 2); break;
                case 7: case 8: ajouter(r, j, 3, 2); break;
                case 5:
                case 10:
                    // The high corners are joined through the cell when its mean is at or above the level.
                    if ((cas == 5) == centre_haut) {
                        // Corners 10, 0, 10, 0 clockwise from the north-west have mean 5: at level
                        // 4 these two segments cut off the low corners; at level 6 the other
                        // branch cuts off the high ones.
                        ajouter(r, j, 3, 2), ajouter(r, j, 0, 1);
                    } else {
                        ajouter(r, j, 3, 0), ajouter(r, j, 1, 2);
                    }
                    break;
                default: break;
            }
        }
    return segments;
}

std::pair<double, double> point_courbe(const Arete& arete, double niveau, const GrilleCourbes& g) {
    const double a = g.valeur(arete.r, arete.k);
    const double b = arete.verticale ? g.valeur(arete.r + 1, arete.k) : g.valeur(arete.r, arete.k + 1);
    // Linear interpolation from the first node: 98 to 103 m at level 100 gives t = 0.4. Nearly
    // equal nodes take the middle of the edge, which avoids dividing by almost zero.
    const double t = std::abs(b - a) < 1e-9 ? 0.5 : std::clamp((niveau - a) / (b - a), 0.0, 1.0);
    if (arete.verticale) return {g.ouest + arete.k * g.pas_lon, g.nord - (arete.r + t) * g.pas_lat};
    return {g.ouest + (arete.k + t) * g.pas_lon, g.nord - arete.r * g.pas_lat};
}

std::vector<CourbeNiveau> courbes_de_grille(const GrilleCourbes& g, double e) {
    std::vector<CourbeNiveau> courbes;
    if (!(e >= 5) || g.lignes < 2 || g.colonnes < 2) return courbes;
    double min = std::numeric_limits<double>::infinity(), max = -min;
    for (const double v : g.valeurs)
        if (!std::isnan(v)) min = std::min(min, v), max = std::max(max, v);
    // True when no node has an elevation; the infinities left in min and max would make the cast
    // below undefined.
    if (min > max) return courbes;

    IndexAretes index(g);
    std::vector<char> pris;
    std::size_t points = 0;
    // Levels are counted by integer, so no rounding builds up and i % 5 can pick the main lines:
    // with min 12 and e 10, i starts at 2, level 20.
    const auto premier = static_cast<std::int64_t>(std::ceil(min / e));
    for (std::int64_t i = premier; e * static_cast<double>(i) <= max; ++i) {
        if (i > premier && points >= budget_points) break;
        const double niveau = e * static_cast<double>(i);
        if (niveau <= 0) continue;  // no line at sea level or below
        const auto segments = segments_niveau(g, niveau);
        for (std::uint32_t s = 0; s < segments.size(); ++s) {
            index.ajouter(segments[s].first, s);
            index.ajouter(segments[s].second, s);
        }
        pris.assign(segments.size(), 0);
        // The first segment on the edge not yet taken, or none.
        const auto suivant = [&](const Arete& a) -> std::uint32_t {
            const std::uint32_t* slots = index.slots(a);
            for (int n = 0; n < 2; ++n)
                if (slots[n] != IndexAretes::vide && !pris[slots[n]]) return slots[n];
            return IndexAretes::vide;
        };
        const auto autre_bout = [&](std::uint32_t s, const Arete& a) {
            return segments[s].first == a ? segments[s].second : segments[s].first;
        };
        std::deque<Arete> ligne;
        for (std::uint32_t s = 0; s < segments.size(); ++s) {
            if (pris[s]) continue;
            pris[s] = 1;
            ligne.assign({segments[s].first, segments[s].second});
            // Follows free segments from the back. On a closed line the last one taken returns to
            // the starting edge, so the first point is repeated at the end and the loop below
            // finds nothing left.
            for (std::uint32_t n; (n = suivant(ligne.back())) != IndexAretes::vide;) {
                pris[n] = 1;
                ligne.push_back(autre_bout(n, ligne.back()));
            }
            for (std::uint32_t n; (n = suivant(ligne.front())) != IndexAretes::vide;) {
                pris[n] = 1;
                ligne.push_front(autre_bout(n, ligne.front()));
            }
            if (ligne.size() < 3) continue;
            CourbeNiveau& courbe = courbes.emplace_back();
            courbe.altitude_m = niveau;
            courbe.maitresse = i % 5 == 0;
            courbe.coordonnees.reserve(ligne.size());
            for (const Arete& a : ligne) courbe.coordonnees.push_back(point_courbe(a, niveau, g));
            points += ligne.size();
        }
        // The slots hold indices into this level's segments, which mean nothing for the next
        // level.
        index.vider();
    }
    return courbes;
}

std::vector<CourbeNiveau> calculer_courbes(double ouest, double sud, double est, double nord, double e, Relief& relief) {
    // Refused before sampling, the step that reads the relief.
    if (!(e >= 5) || !(est > ouest) || !(nord > sud)) return {};
    return courbes_de_grille(echantillonner_courbes(ouest, sud, est, nord, relief), e);
}

nlohmann::ordered_json courbes_json(const std::vector<CourbeNiveau>& courbes) {
    auto liste = nlohmann::ordered_json::array();
    for (const auto& c : courbes) {
        nlohmann::ordered_json j;
        j["altitude_m"] = c.altitude_m;
        j["maitresse"] = c.maitresse;
        auto& points = j["coordonnees"] = nlohmann::ordered_json::array();
        for (const auto& [lon, lat] : c.coordonnees) points.push_back({lon, lat});
        liste.push_back(std::move(j));
    }
    return liste;
}

}  // namespace tarvik::carte
