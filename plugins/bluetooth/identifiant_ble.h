// How a module is named to the interface and found again by the connector:
// BlueZ knows devices by their address, written in the UUID layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::app {

// "00000000-0000-0000-0000-" and the 12 lower-case hex digits of a
// Bluetooth address "AA:BB:CC:DD:EE:FF"; none for anything else.
std::optional<std::string> identifiant_depuis_adresse(std::string_view adresse);

}  // namespace tarvik::app
