// Elevation tiles: file names, loading, the shared cache and bilinear reads.
#include "moteur/carte/relief.h"

#include <cmath>
#include <cstdio>
#include <cstring>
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
    // The width is a minimum: -1 with two digits gives S01 and 123 keeps its three. Widening
    // before llabs lets even the smallest 32-bit value have a magnitude.
    std::snprintf(tampon, sizeof tampon, "%c%0*lld", valeur >= 0 ? positif : negatif, chiffres,
                  std::llabs(static_cast<long long>(valeur)));
    return tampon;
}

// A usable .hgt file comes first, then the .mer marker, then nothing. A file that cannot be read
// or has a wrong size is handled like an absent one, so the marker can still answer for the cell.
std::shared_ptr<const TuileRelief> charger_tuile(const fs::path& dossier, std::int32_t lat, std::int32_t lon) {
    std::optional<Octets> octets;
    try {
        octets = lire_fichier_si_present(chemin_tuile_relief(dossier, lat, lon, "hgt"), taille_max_tuile);
    } catch (const std::exception&) {
        octets.reset();
    }
    if (octets)
        if (auto tuile = tuile_depuis_octets(*octets)) return tuile;
    std::error_code ec;
    [[maybe_unused]] const auto etat = fs::status(chemin_tuile_relief(dossier, lat, lon, "mer"), ec);
    // The marker is only looked up, its content not read. A default tile has side 0, which
    // altitude() takes as sea level.
    if (!ec) return std::make_shared<TuileRelief>();
    return nullptr;
}

// A cell's floor as a 32-bit integer; nothing for a coordinate no cell holds
// (not a number, or beyond the integer's range).
std::optional<std::int32_t> degre_entier(double valeur) {
    const double plancher = std::floor(valeur);
    // The check must precede the cast, since converting a double outside the integer's range is
    // undefined behaviour.
    if (!(plancher >= -2147483648.0 && plancher <= 2147483647.0)) return std::nullopt;
    return static_cast<std::int32_t>(plancher);
}

}  // namespace

std::shared_ptr<const TuileRelief> tuile_depuis_octets(std::span<const std::uint8_t> octets) {
    const std::size_t n = octets.size();
    auto cote = static_cast<std::size_t>(std::sqrt(static_cast<double>(n / 2)));
    // The root of a large double may round up or down by one.
    while (cote > 0 && cote * cote > n / 2) --cote;
    while ((cote + 1) * (cote + 1) <= n / 2) ++cote;
    // 25,934,402 bytes make 12,967,201 samples, a side of 3601. 100 bytes make 50 samples, whose
    // root rounds down to 7, and 98 is not 100, so they are refused. A side of 2 is the least that
    // bilinear reading can use.
    if (cote < 2 || n != 2 * cote * cote) return nullptr;
    auto tuile = std::make_shared<TuileRelief>();
    tuile->cote = static_cast<std::uint32_t>(cote);
    tuile->echantillons.resize(n / 2);
    std::memcpy(tuile->echantillons.data(), octets.data(), n);
    for (auto& e : tuile->echantillons) {
        const auto brut = static_cast<std::uint16_t>(e);
        // On a little-endian machine the file bytes 01 F4 load as 0xF401 and become 0x01F4, an
        // elevation of 500 m.
        e = static_cast<std::int16_t>(static_cast<std::uint16_t>(brut << 8 | brut >> 8));
    }
    return tuile;
}

fs::path chemin_tuile_relief(const fs::path& dossier, std::int32_t lat, std::int32_t lon, std::string_view extension) {
    const auto nord = partie('N', 'S', lat, 2);
    return dossier / nord / (nord + partie('E', 'W', lon, 3) + "." + std::string(extension));
}

std::shared_ptr<const TuileRelief> Relief::tuile(std::int32_t lat, std::int32_t lon) {
    const Cellule cle{lat, lon};
    std::unique_lock verrou(verrou_);
    // The cache is searched again after each wake-up: the signal may concern another cell, or the
    // awaited load may have thrown or been discarded by vider(). In those last cases this thread
    // does the load itself.
    for (;;) {
        if (const auto it = tuiles_.find(cle); it != tuiles_.end()) return it->second;
        if (!en_chargement_.contains(cle)) break;
        fin_chargement_.wait(verrou);
    }
    en_chargement_.insert(cle);
    // Read under the same lock as the reservation of the cell, so a vider() during the file access
    // shows up as a different number.
    const std::uint64_t generation = generation_;
    verrou.unlock();

    std::shared_ptr<const TuileRelief> valeur;
    try {
        chargements_.fetch_add(1, std::memory_order_relaxed);
        valeur = charger_tuile(dossier, lat, lon);
    } catch (...) {
        verrou.lock();
        // Without this removal and the wake-up, threads waiting for the cell would wait forever.
        en_chargement_.erase(cle);
        fin_chargement_.notify_all();
        throw;
    }

    verrou.lock();
    en_chargement_.erase(cle);
    // A load begun before vider() may have read the files as they were.
    if (generation == generation_) {
        tuiles_.emplace(cle, valeur);
        ordre_.push_back(cle);
        // A thirteenth cell pushes out the oldest inserted, however recently it was read. Both
        // containers hold the same cells, and en_chargement_ prevents a cell from being queued
        // twice.
        while (ordre_.size() > cellules_max) {
            tuiles_.erase(ordre_.front());
            ordre_.pop_front();
        }
    }
    fin_chargement_.notify_all();
    // The caller receives the tile even when it was not cached.
    return valeur;
}

void Relief::vider() {
    // Loads under way are left alone: each removes its own entry from en_chargement_ when it ends.
    std::lock_guard verrou(verrou_);
    tuiles_.clear();
    ordre_.clear();
    ++generation_;
}

std::optional<double> LecteurRelief::altitude(double latitude, double longitude) {
    const auto lat = degre_entier(latitude), lon = degre_entier(longitude);
    if (!lat || !lon) return std::nullopt;
    const Cellule cellule{*lat, *lon};
    // connue_ is needed because the initial cell (0, 0) is a real one and would otherwise pass as
    // already loaded. A cell without a tile is remembered as well.
    if (!connue_ || cellule_ != cellule) {
        tuile_ = relief_.tuile(cellule.first, cellule.second);
        cellule_ = cellule;
        connue_ = true;
    }
    const TuileRelief* tuile = tuile_.get();
    if (!tuile) return std::nullopt;
    if (tuile->cote == 0) return 0.0;

    const double s = tuile->cote;
    const double fy = latitude - *lat, fx = longitude - *lon;
    // Rows run from north to south, so the latitude fraction is reversed: with side 3601 and a
    // fraction of 0.25, y is 2700.
    const double y = (1 - fy) * (s - 1), x = fx * (s - 1);
    // On the cell's southern edge y equals s - 1; stepping back one row makes ty 1 and keeps the
    // row below inside the grid.
    const double r0 = std::min(std::floor(y), s - 2), c0 = std::min(std::floor(x), s - 2);
    const double ty = y - r0, tx = x - c0;
    const std::size_t i = static_cast<std::size_t>(r0) * tuile->cote + static_cast<std::size_t>(c0);
    const std::int16_t* e = tuile->echantillons.data();
    const std::int16_t v[4] = {e[i], e[i + 1], e[i + tuile->cote], e[i + tuile->cote + 1]};
    const double w[4] = {(1 - ty) * (1 - tx), (1 - ty) * tx, ty * (1 - tx), ty * tx};
    double somme = 0, poids = 0;
    for (int k = 0; k < 4; ++k) {
        // Voids drop out and the remaining weights are scaled back up: at the centre of 100, 100,
        // 130 and a void, 82.5 / 0.75 gives 110 m.
        if (v[k] == vide) continue;
        somme += w[k] * v[k];
        poids += w[k];
    }
    if (!(poids > 0)) return std::nullopt;
    return somme / poids;
}

bool contient_relief_hgt(const fs::path& dossier) {
    std::error_code ec;
    fs::directory_iterator it(dossier, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_sous;
        // The inner error code is separate, so an entry that is no readable folder is passed over
        // and the outer scan goes on.
        fs::directory_iterator sous(it->path(), ec_sous);
        for (; !ec_sous && sous != fin; sous.increment(ec_sous)) {
            const std::string nom = utf8_avec_remplacement(sous->path().filename().string());
            if (nom.size() > 3 && nom.ends_with(".hgt")) return true;
        }
    }
    return false;
}

}  // namespace tarvik::carte
