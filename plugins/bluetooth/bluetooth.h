// The plugin `bluetooth`: its shared state `Bluetooth`, the one slot where
// the system's Bluetooth LE adapter stays once an operation has opened it,
// and the routes of `plugin:bluetooth|etat` and `|rechercher` to the
// module transports. The transports are a seam: until a Bluetooth LE
// central is there, no adapter is ever found.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/noyau/noyau.h"

namespace tarvik::app {

inline constexpr const char* refus_sans_adaptateur = "Aucun adaptateur Bluetooth sur cet ordinateur.";

// One Bluetooth LE adapter of the system, as a central hands it out.
class AdaptateurBle {
public:
    virtual ~AdaptateurBle() = default;
};

// The system's Bluetooth LE central.
class CentralBle {
public:
    virtual ~CentralBle() = default;
    // The system's adapters, in its order; none when it has none.
    virtual std::vector<std::shared_ptr<AdaptateurBle>> adaptateurs() = 0;
};

// The slot: a lock guarding the adapter handle, empty until first used.
struct EmplacementAdaptateur {
    std::mutex mutex;
    std::shared_ptr<AdaptateurBle> adaptateur;
};

struct Bluetooth {
    std::shared_ptr<EmplacementAdaptateur> emplacement = std::make_shared<EmplacementAdaptateur>();
};

// The adapter in the slot; when the slot is empty, the central's first
// adapter, stored there (the lock is not held while the central is asked).
// No adapter: refus_sans_adaptateur.
std::shared_ptr<AdaptateurBle> adaptateur_ble(const std::shared_ptr<EmplacementAdaptateur>& emplacement,
                                              CentralBle& central);

struct EtatAdaptateur {
    bool disponible = false, allume = false, connecte = false;
};

struct ModuleTrouve {
    std::string id, nom;
    std::optional<std::int64_t> rssi;
    bool appaire = false;
};

// What the module transports do for the two commands.
class TransportsBle {
public:
    virtual ~TransportsBle() = default;
    virtual EtatAdaptateur etat(std::shared_ptr<EmplacementAdaptateur> emplacement) = 0;
    virtual std::vector<ModuleTrouve> rechercher(std::shared_ptr<EmplacementAdaptateur> emplacement,
                                                 std::chrono::milliseconds duree) = 0;
};

// The transports of this build: a central without adapters, so both
// commands answer refus_sans_adaptateur.
std::shared_ptr<TransportsBle> transports_ble_sans_central();

// The search time: 4000 ms when not given, else within 1000 to 30000 ms.
std::chrono::milliseconds duree_recherche(std::optional<std::uint64_t> duree_ms);

// The set-up step: registers `Bluetooth` with an empty slot unless one is
// registered already (the first, and the slot its holders share, stays),
// and adds the plugin.
void preparer_plugin_bluetooth(Noyau& noyau, std::shared_ptr<TransportsBle> transports = transports_ble_sans_central());

}  // namespace tarvik::app
