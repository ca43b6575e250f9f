// Elevation tiles: file names, loading, the shared cache and bilinear reads.
#include "moteur/carte/relief.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::carte {

namespace {

constexpr std::size_t cellules_max = 12;
constexpr std::int16_t vide = -32768;
// The finest tiles, at one arc-second, have 3601 samples a side; a larger
// file is no elevation tile and is judged by its size, never read whole.
constexpr std::uint64_t taille_max_tuile = 2ull * 3601 * 3601;

std::string partie(char positif, char negatif, std::int32_t valeur, int chiffres) {
    char tampon[16];
    std::snprintf(tampon, sizeof tampon, "%c%0*lld", valeur >= 0 ? positif : negatif, chiffres,
                  std::llabs(static_cast<long long>(valeur)));
    return tampon;
}

std::shared_ptr<const TuileRelief> charger_tuile(const fs::path& dossier, std::int32_t lat, std::int32_t lon) {
    std::optional<Octets> octets;
    try {
        octets = lire_fichier_si_present(chemin_tuile_relief(dossier, lat, lon, "hgt"), taille_max_tuile);
    } catch (const std::exception&) {
        octets.reset();
    }
    if (octets) {
        const std::size_t n = octets->size();
        const auto cote = static_cast<std::size_t>(std::sqrt(static_cast<double>(n / 2)));
        if (cote >= 2 && n == 2 * cote * cote) {
            auto tuile = std::make_shared<TuileRelief>();
            tuile->cote = static_cast<std::uint32_t>(cote);
            tuile->echantillons.resize(n / 2);
            for (std::size_t i = 0; i < n / 2; ++i)
                tuile->echantillons[i] = static_cast<std::int16_t>(
                    static_cast<std::uint16_t>((*octets)[2 * i] << 8 | (*octets)[2 * i + 1]));
            return tuile;
        }
    }
    std::error_code ec;
    [[maybe_unused]] const auto etat = fs::status(chemin_tuile_relief(dossier, lat, lon, "mer"), ec);
    if (!ec) return std::make_shared<TuileRelief>();
    return nullptr;
}

}  // namespace

fs::path chemin_tuile_relief(const fs::path& dossier, std::int32_t lat, std::int32_t lon, std::string_view extension) {
    const auto nord = partie('N', 'S', lat, 2);
    return dossier / nord / (nord + partie('E', 'W', lon, 3) + "." + std::string(extension));
}

std::shared_ptr<const TuileRelief> Relief::tuile(std::int32_t lat, std::int32_t lon) {
    const Cellule cle{lat, lon};
    {
        std::lock_guard verrou(verrou_);
        if (const auto it = tuiles_.find(cle); it != tuiles_.end()) return it->second;
    }
    // Read outside the lock: two threads missing the same cell both load it.
    auto valeur = charger_tuile(dossier, lat, lon);
    std::lock_guard verrou(verrou_);
    if (const auto it = tuiles_.find(cle); it != tuiles_.end()) {
        it->second = valeur;
    } else {
        tuiles_.emplace(cle, valeur);
        ordre_.push_back(cle);
        while (ordre_.size() > cellules_max) {
            tuiles_.erase(ordre_.front());
            ordre_.pop_front();
        }
    }
    return valeur;
}

std::optional<double> LecteurRelief::altitude(double latitude, double longitude) {
    const Cellule cellule{static_cast<std::int32_t>(std::floor(latitude)), static_cast<std::int32_t>(std::floor(longitude))};
    if (!derniere_ || derniere_->first != cellule) derniere_.emplace(cellule, relief_.tuile(cellule.first, cellule.second));
    const auto& tuile = derniere_->second;
    if (!tuile) return std::nullopt;
    if (tuile->cote == 0) return 0.0;

    const double s = tuile->cote;
    const double fy = latitude - std::floor(latitude), fx = longitude - std::floor(longitude);
    const double y = (1 - fy) * (s - 1), x = fx * (s - 1);
    const double r0 = std::min(std::floor(y), s - 2), c0 = std::min(std::floor(x), s - 2);
    const double ty = y - r0, tx = x - c0;
    const auto indice = [&](double r, double c) {
        return static_cast<std::size_t>(r) * tuile->cote + static_cast<std::size_t>(c);
    };
    const std::pair<std::size_t, double> coins[] = {
        {indice(r0, c0), (1 - ty) * (1 - tx)},
        {indice(r0, c0 + 1), (1 - ty) * tx},
        {indice(r0 + 1, c0), ty * (1 - tx)},
        {indice(r0 + 1, c0 + 1), ty * tx},
    };
    double somme = 0, poids = 0;
    for (const auto& [i, w] : coins) {
        const auto v = tuile->echantillons[i];
        if (v == vide) continue;
        somme += w * v;
        poids += w;
    }
    return poids > 0 ? somme / poids : 0.0;
}

bool contient_relief_hgt(const fs::path& dossier) {
    std::error_code ec;
    fs::directory_iterator it(dossier, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_sous;
        fs::directory_iterator sous(it->path(), ec_sous);
        for (; !ec_sous && sous != fin; sous.increment(ec_sous)) {
            const std::string nom = utf8_avec_remplacement(sous->path().filename().string());
            if (nom.size() > 3 && nom.ends_with(".hgt")) return true;
        }
    }
    return false;
}

}  // namespace tarvik::carte
