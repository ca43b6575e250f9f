// What the rest of the program needs of routing so far: its shared state's
// paths and where the installed road graph lies.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::carte {

namespace fs = std::filesystem;

// A running routing server; dropping it stops its process.
class ServiceItineraires {
public:
    virtual ~ServiceItineraires() = default;
};

struct EtatItineraires {
    fs::path racine;   // the data root (routing server program under outils/)
    fs::path donnees;  // the data folder (road graph under carte/itineraires/)

    std::mutex service_verrou;  // guards `service`
    std::unique_ptr<ServiceItineraires> service;  // absent while none runs
};

// Takes the running routing server out of the state and stops it; nothing
// happens when none runs. An installation calls it before replacing the
// road graph or the server's program.
void arreter_service_itineraires(EtatItineraires& etat);

// The first of the known tile folders that is a folder with a regular file
// "valhalla.json" beside it; nothing when none is installed.
std::optional<fs::path> dossier_tuiles_itineraires(const fs::path& donnees);

// The names, sorted, of the zone files in `zones` (the folder "zones" beside
// the tiles) that another zone of the same network supersedes: one whose
// build stamp is greater in byte order. A name beginning "us-" is of the
// network "us", any other of "reseau"; the stamp is the rest of the first
// line beginning "Construction du graphe : ", trimmed, empty when there is
// none or the entry cannot be read. Names beginning "." or not UTF-8 are
// skipped; an unreadable folder gives none.
std::vector<std::string> preparer_itineraires(const fs::path& zones);

}  // namespace tarvik::carte
