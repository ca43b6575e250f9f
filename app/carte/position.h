// The device's position sources (the GPS receiver, the device's own
// location reported by the interface, the radio module's position) and the
// choice of the station's current position among them and the fixed
// position of the settings, by how fresh each one is.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "moteur/commun/horloge.h"

namespace tarvik::app {

enum class SourcePosition : std::uint8_t { gps = 0, appareil = 1, module = 2, manuelle = 3 };

struct PositionRelevee {
    double latitude = 0, longitude = 0;  // degrees
    std::optional<double> altitude;      // metres
    std::int64_t le_ms = 0;              // time of measurement
    SourcePosition source = SourcePosition::gps;
    std::optional<std::uint8_t> satellites;
    std::optional<double> precision, vitesse, cap;  // metres, m/s, degrees
};

// The latest fix of each source, behind one lock.
struct Localisation {
    std::mutex verrou;
    std::optional<PositionRelevee> gps, appareil, module;
};

// The settings' fixed position; used only when both are set.
struct PositionFixe {
    std::optional<double> latitude, longitude;
};

// The first that applies: a GPS fix up to 30 s old, a device position up to
// 2 min, a module position up to 30 min, a device position up to 15 min,
// the fixed position (source "manuelle", time 0), else none. A fix dated in
// the future counts as fresh. Copies under the state's lock.
std::optional<PositionRelevee> position_du_poste(Localisation& etat, const PositionFixe& fixe,
                                                 const Horloge& horloge);

}  // namespace tarvik::app
