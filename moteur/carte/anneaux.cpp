// Encoded polyline rings and the point-in-outline test.
#include "moteur/carte/anneaux.h"

#include <cstdint>
#include <optional>

namespace tarvik::carte {

namespace {

// 7 groups of 5 bits hold any coordinate at 1e-6 degree with room to spare;
// a longer run would only overflow.
constexpr int groupes_max = 7;

// One zigzag value from `texte` at `i`; none at the end of the text or for
// a run of groups too long to be a coordinate.
std::optional<std::int64_t> valeur(std::string_view texte, std::size_t& i) {
    std::uint64_t v = 0;
    for (int groupe = 0; groupe < groupes_max; ++groupe) {
        if (i >= texte.size()) return std::nullopt;
        const auto c = static_cast<unsigned char>(texte[i++]);
        v |= static_cast<std::uint64_t>((c + 1) & 0x1F) << (5 * groupe);
        if (c <= 94) {
            const auto n = static_cast<std::int64_t>(v >> 1);
            return (v & 1) ? ~n : n;
        }
    }
    return std::nullopt;
}

}  // namespace

Anneau decoder_polyligne(std::string_view texte, double diviseur) {
    Anneau anneau;
    std::int64_t lat = 0, lon = 0;
    std::size_t i = 0;
    while (i < texte.size()) {
        const auto dlat = valeur(texte, i);
        if (!dlat) break;
        const auto dlon = valeur(texte, i);
        if (!dlon) break;
        lat += *dlat;
        lon += *dlon;
        anneau.push_back({static_cast<double>(lon) / diviseur, static_cast<double>(lat) / diviseur});
    }
    return anneau;
}

std::vector<Anneau> lire_anneaux(std::string_view texte) {
    std::vector<Anneau> anneaux;
    std::size_t debut = 0;
    while (true) {
        const auto fin = texte.find(' ', debut);
        anneaux.push_back(decoder_polyligne(texte.substr(debut, fin == std::string_view::npos ? fin : fin - debut)));
        if (fin == std::string_view::npos) break;
        debut = fin + 1;
    }
    return anneaux;
}

bool anneaux_contiennent(const std::vector<Anneau>& anneaux, double x, double y) {
    bool dedans = false;
    for (const auto& anneau : anneaux) {
        if (anneau.size() < 3) continue;
        for (std::size_t i = 0, j = anneau.size() - 1; i < anneau.size(); j = i++) {
            const Point& a = anneau[j];
            const Point& b = anneau[i];
            if ((y < a.lat) != (y < b.lat) && x < b.lon + (y - b.lat) * (a.lon - b.lon) / (a.lat - b.lat))
                dedans = !dedans;
        }
    }
    return dedans;
}

}  // namespace tarvik::carte
