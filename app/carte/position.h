// The device's position sources (the GPS receiver, the device's own
// location reported by the interface, the radio module's position) and the
// choice of the current position among them and the fixed position of the
// settings, by how fresh each one is. The radio station and the map share
// that one choice.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/commun/horloge.h"

namespace tarvik::app {

struct Parametres;

// `lieu`: the household's main home, entered with its coordinates; a
// place, not a measurement, so it comes after every other source.
enum class SourcePosition : std::uint8_t { gps = 0, appareil = 1, module = 2, manuelle = 3, lieu = 4 };

struct PositionRelevee {
    double latitude = 0, longitude = 0;  // degrees
    std::optional<double> altitude;      // metres
    std::int64_t le_ms = 0;              // when the fix was stored (wall clock); 0 for the fixed position
    SourcePosition source = SourcePosition::gps;
    std::optional<std::uint8_t> satellites;
    std::optional<double> precision, vitesse, cap;  // metres, m/s, degrees
};

// The nine keys in their order, absent values as null.
nlohmann::ordered_json position_json(const PositionRelevee& p);
nlohmann::ordered_json position_json(const std::optional<PositionRelevee>& p);

// The latest fix of each source, the GPS reader's port and its error,
// behind one lock. The clock dates every fix stored.
struct PositionsConnues {
    explicit PositionsConnues(const Horloge& h = horloge_systeme()) : horloge(h) {}

    const Horloge& horloge;
    std::mutex verrou;
    std::optional<PositionRelevee> gps_point, appareil_point, module_point;
    std::string gps_port;
    std::optional<Erreur> gps_erreur;
};

// The running GPS reader: its stop flag, its thread, and a flag the thread
// raises as its last act.
struct LecteurGps {
    std::shared_ptr<std::atomic<bool>> arret;
    std::shared_ptr<std::atomic<bool>> fini;
    std::thread fil;
};

// Shared state. Lock order: the reader's, then the positions'.
class Localisation {
public:
    explicit Localisation(const Horloge& horloge = horloge_systeme())
        : positions(std::make_shared<PositionsConnues>(horloge)) {}
    Localisation(const Localisation&) = delete;
    Localisation& operator=(const Localisation&) = delete;
    // Stops and awaits a reader still running.
    ~Localisation();

    const std::shared_ptr<PositionsConnues> positions;
    std::mutex verrou_lecteur;
    std::optional<LecteurGps> lecteur;
};

// The settings' fixed position, used only when both are set; then the
// main home's position (latitude, longitude), when the caller gives it.
struct PositionFixe {
    std::optional<double> latitude, longitude;
    std::optional<std::pair<double, double>> lieu;
};
PositionFixe position_fixe(const Parametres& parametres);

// The first that applies: a GPS fix up to 30 s old, a device position up to
// 2 min, a module position up to 30 min, a device position up to 15 min,
// the fixed position (source "manuelle", time 0), the main home's
// position (source "lieu", time 0), else none. A fix dated in
// the future counts as fresh. Copies under the positions' lock.
std::optional<PositionRelevee> position_du_poste(PositionsConnues& positions, const PositionFixe& fixe);

// A fix the interface reports. Refused (false, nothing changed) when the
// coordinates are out of range, or when against a device fix of the last
// 2 minutes it is much less precise, or it lies more than 80 m away at more
// than 120 m/s within 15 s (a fix at least twice as precise passes unless
// the stored one was within 40 m). Precision and speed count only when
// finite and not negative, the course is brought into [0, 360).
struct FixAppareil {
    double latitude = 0, longitude = 0;
    std::optional<double> altitude, precision, vitesse, cap;
    std::optional<std::uint8_t> satellites;
};
bool enregistrer_position_appareil(PositionsConnues& positions, const FixAppareil& fix);

// The module's own node position. `temps_s`: the module's time of the
// position in seconds since 1970, 0 when it gives none; a time ahead of the
// clock is replaced by the clock's. An older fix never replaces a newer one.
void noter_position_module(PositionsConnues& positions, std::uint32_t temps_s, double latitude, double longitude,
                           std::optional<double> altitude);

// Great-circle distance in metres (haversine, Earth's mean diameter).
double distance_grand_cercle_m(double lat1, double lon1, double lat2, double lon2);

}  // namespace tarvik::app
