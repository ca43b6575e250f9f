// Usage measurement, local side: the shared state (the path of mesure.json
// and the lock that serialises every read-modify-write of it), the record
// with its reader and writer, the first day taken at start-up and the
// recording of set-up steps. Posting the reports is the measurement
// service's own thread, which this program does not run yet.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "moteur/commun/horloge.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct EtatMesure {
    explicit EtatMesure(fs::path chemin) : chemin(std::move(chemin)) {}
    const fs::path chemin;  // mesure.json
    std::mutex mutex;
    std::atomic<bool> signalement_prevu{false};
};

// Day numbers are whole days since 1970-01-01 UTC.
struct Mesure {
    bool active = true;
    std::optional<std::uint64_t> premier_jour;
    std::optional<std::uint64_t> signale_le;
    bool anterieur = false;
    std::vector<std::string> etapes;
    std::vector<std::string> etapes_signalees;

    bool operator==(const Mesure&) const = default;
};

// The record, or the default one when the file is missing, unreadable,
// not UTF-8 or not a valid record; never fails. Unknown keys are ignored.
Mesure lire_mesure(const fs::path& chemin);
// Compact JSON in the record's key order, through mesure.json.provisoire
// and a rename; creates the folder when missing.
void ecrire_mesure(EtatMesure& etat, const Mesure& mesure);

// 0 before 1970.
std::uint64_t jour_depuis_1970(std::int64_t ms_depuis_1970);

// At start-up, when the record has no first day yet: the day of the oldest
// entry of the data folder (other than mesure.json) when it is before today,
// marking the installation as older than the measurement, else today.
// A write failure is printed on the standard error stream.
void fixer_premier_jour(EtatMesure& etat, const Horloge& horloge);

// Records a set-up step of the journey, under the state's lock: only the
// known steps, once each, and only a journey begun on a first run.
// Answers true when the step was written (a report would then be due).
bool noter_etape_parcours(EtatMesure& etat, const std::string& etape, bool premiere);

}  // namespace tarvik::app
