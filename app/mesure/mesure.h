// Usage measurement as far as the device commands need it: the shared state
// (the path of mesure.json and the lock that serialises every
// read-modify-write of it), and the record's on/off switch. The record's
// other members belong to the measurement service and are kept as they are.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvik::app {

namespace fs = std::filesystem;

struct EtatMesure {
    explicit EtatMesure(fs::path chemin) : chemin(std::move(chemin)) {}
    const fs::path chemin;  // mesure.json
    std::mutex mutex;
};

struct Mesure {
    bool active = true;
    nlohmann::ordered_json autres = nlohmann::ordered_json::object();  // members this module does not read
};

// The record, or the default one (active) when the file is missing,
// unreadable or not a valid record; never fails.
Mesure lire_mesure(const fs::path& chemin);
// Writes mesure.json through mesure.json.provisoire and a rename.
void ecrire_mesure(EtatMesure& etat, const Mesure& mesure);

// Records a completed set-up step of the journey, under the state's lock.
// The measurement service defines which steps it counts; until it does,
// every step is unknown and, as for any unknown step, nothing is recorded.
void noter_etape_parcours(EtatMesure& etat, const std::string& etape, bool premiere);

}  // namespace tarvik::app
