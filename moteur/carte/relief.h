// Elevation tiles: one SRTM ".hgt" file per whole degree (a square grid of
// big-endian 16-bit samples, row 0 the northern edge), a sea marker ".mer"
// for cells of open water, the shared cache of loaded tiles and the reader
// that every computation uses.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::carte {

namespace fs = std::filesystem;

struct TuileRelief {
    std::vector<std::int16_t> echantillons;  // native order, row after row
    std::uint32_t cote = 0;                  // 0: a sea tile, elevation 0 everywhere
};
using Cellule = std::pair<std::int32_t, std::int32_t>;  // whole-degree latitude, longitude

// The tile held in the bytes of a ".hgt" file: a square of side ≥ 2, whose
// size is the only check. Nothing when the size makes no square.
std::shared_ptr<const TuileRelief> tuile_depuis_octets(std::span<const std::uint8_t> octets);

// The tile folder and a cache of at most 12 cells, evicted in insertion
// order; an absent tile is cached too.
class Relief {
public:
    explicit Relief(fs::path dossier) : dossier(std::move(dossier)) {}
    Relief(const Relief&) = delete;
    Relief& operator=(const Relief&) = delete;

    const fs::path dossier;  // "carte/relief" under the data folder

    // The cell's tile, or nothing for no relief. Files are read outside the
    // lock; a thread missing a cell that another is loading waits for that
    // load instead of reading the file a second time.
    std::shared_ptr<const TuileRelief> tuile(std::int32_t lat, std::int32_t lon);
    // Forgets every cell, so that tiles installed or removed since are read
    // again. Readers keep the tile they hold until they move on.
    void vider();
    // Tile and marker lookups made on disk since creation.
    std::uint64_t chargements() const { return chargements_.load(std::memory_order_relaxed); }

private:
    std::mutex verrou_;
    std::condition_variable fin_chargement_;
    std::map<Cellule, std::shared_ptr<const TuileRelief>> tuiles_;
    std::deque<Cellule> ordre_;
    std::set<Cellule> en_chargement_;
    std::uint64_t generation_ = 0;  // raised by vider: a load begun before it is not kept
    std::atomic<std::uint64_t> chargements_{0};
};

// carte/relief/N46/N46E002.hgt for (46, 2, "hgt"); S01/S01W001 for (-1, -1).
fs::path chemin_tuile_relief(const fs::path& dossier, std::int32_t lat, std::int32_t lon, std::string_view extension);

// One per computation or worker thread: remembers its last cell, so runs of
// nearby lookups take no lock.
class LecteurRelief {
public:
    explicit LecteurRelief(Relief& relief) : relief_(relief) {}
    // Bilinear elevation in metres over the samples that are not voids;
    // none where no tile lies, and none where every sample that carries
    // weight is a void (a hole in the data is no sea-level pit).
    std::optional<double> altitude(double latitude, double longitude);

private:
    Relief& relief_;
    Cellule cellule_{};
    bool connue_ = false;
    std::shared_ptr<const TuileRelief> tuile_;
};

// True when a sub-folder of `dossier` holds a file named "*.hgt" (exact
// lower case); tiles lie one level down, as N46/N46E002.hgt. A missing or
// unreadable folder is false.
bool contient_relief_hgt(const fs::path& dossier);

}  // namespace tarvik::carte
