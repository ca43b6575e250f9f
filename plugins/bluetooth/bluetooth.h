// The plugin `bluetooth`: its shared state `Bluetooth` (the system's
// central and the one slot where its adapter stays once an operation has
// opened it), the routes of `plugin:bluetooth|etat` and `|rechercher`, and
// the connector the radio station reaches its Bluetooth LE module with.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/noyau/noyau.h"
#include "plugins/bluetooth/ble.h"
#include "radio/poste/lanceur.h"

namespace tarvik::app {

struct Bluetooth {
    AccesBle acces;
};

// The search time: 4000 ms when not given, else within 1000 to 30000 ms.
std::chrono::milliseconds duree_recherche(std::optional<std::uint64_t> duree_ms);

// The modules found, sorted, as the interface reads them.
nlohmann::ordered_json valeur_modules(std::vector<ModuleTrouve> modules);

// What the station's launcher calls: the module's link over the shared
// adapter, as the loop's transport.
class ConnecteurBluetooth final : public radio::poste::ConnecteurBle {
public:
    explicit ConnecteurBluetooth(std::shared_ptr<const Bluetooth> bluetooth) : bluetooth_(std::move(bluetooth)) {}
    std::unique_ptr<radio::poste::TransportPoste> connecter(const std::string& identifiant) override;

private:
    std::shared_ptr<const Bluetooth> bluetooth_;
};

// The set-up step: registers `Bluetooth` over `central` unless one is
// registered already (the first, and the slot its holders share, stays),
// and adds the plugin.
void preparer_plugin_bluetooth(Noyau& noyau, std::shared_ptr<CentralBle> central = central_bluez());

}  // namespace tarvik::app
