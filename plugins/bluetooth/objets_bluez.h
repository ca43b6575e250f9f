// BlueZ's objects as its object manager lists them (a{oa{sa{sv}}}): the
// adapters, devices, GATT services and characteristics, with the few
// properties the plugin reads. What BlueZ sends is outside input: a value
// of an unexpected type is left out, never trusted.
#pragma once

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::app {

struct ObjetBluez {
    std::string chemin;
    bool adaptateur = false, appareil = false, service = false, caracteristique = false;
    // Adapter1
    std::optional<bool> allume;
    // Device1
    std::optional<std::string> adresse, nom, alias, adaptateur_parent;
    std::optional<std::int64_t> rssi;
    std::vector<std::string> uuids;  // lower case
    std::optional<bool> connecte, services_resolus;
    // GattService1 and GattCharacteristic1
    std::optional<std::string> uuid, service_parent;
};

// Every object of a GetManagedObjects answer (its one a{oa{sa{sv}}} child,
// or the dictionary itself), in the answer's order.
std::vector<ObjetBluez> lire_objets_bluez(GVariant* reponse);

// The properties of one interface (a{sv}) read into `objet`.
void lire_proprietes_bluez(const std::string& interface, GVariant* proprietes, ObjetBluez& objet);

}  // namespace tarvik::app
