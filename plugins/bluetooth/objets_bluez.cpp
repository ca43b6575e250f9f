/*
 * Turns BlueZ's GVariant tree into plain ObjetBluez records, and a Bluetooth address into an
 * identifier. lire_objets_bluez walks the object paths and their interfaces, and passes each
 * property dictionary to lire_proprietes_bluez, which adds to the record of that object. Types are
 * tested before values are read, and references handed out by the iterators are released inside
 * the loops.
 */
#include "plugins/bluetooth/objets_bluez.h"

#include "plugins/bluetooth/identifiant_ble.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tarvik::app {

namespace {

// Object paths are accepted because `Adapter` and `Service` name their parent by path.
std::optional<std::string> texte(GVariant* v) {
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(v, G_VARIANT_TYPE_OBJECT_PATH))
        return std::string(g_variant_get_string(v, nullptr));
    return std::nullopt;
}

std::optional<bool> booleen(GVariant* v) {
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN)) return g_variant_get_boolean(v) != FALSE;
    return std::nullopt;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string minuscules(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// May be called several times on one record: properties missing from the dictionary keep their
// earlier value, and an unknown interface changes nothing.
void lire_proprietes_bluez(const std::string& interface, GVariant* proprietes, ObjetBluez& o) {
    if (!g_variant_is_of_type(proprietes, G_VARIANT_TYPE_VARDICT)) return;
    const bool adaptateur = interface == "org.bluez.Adapter1", appareil = interface == "org.bluez.Device1";
    const bool service = interface == "org.bluez.GattService1", carac = interface == "org.bluez.GattCharacteristic1";
    // Or-ing keeps the kinds found in the object's earlier interfaces.
    o.adaptateur |= adaptateur;
    o.appareil |= appareil;
    o.service |= service;
    o.caracteristique |= carac;
    if (!adaptateur && !appareil && !service && !carac) return;
    GVariantIter it;
    g_variant_iter_init(&it, proprietes);
    const gchar* cle = nullptr;
    GVariant* valeur = nullptr;
    // "&s" lends the key, while "v" gives a new reference to the value. Each pass must reach the
    // unref below, so a `continue` added to this loop would leak.
    while (g_variant_iter_next(&it, "{&sv}", &cle, &valeur)) {
        const std::string_view k(cle);
        if (adaptateur && k == "Powered") {
            o.allume = booleen(valeur);
        } else if (appareil) {
            if (k == "Address") o.adresse = texte(valeur);
            else if (k == "Name") o.nom = texte(valeur);
            else if (k == "Alias") o.alias = texte(valeur);
            else if (k == "Adapter") o.adaptateur_parent = texte(valeur);
            else if (k == "Connected") o.connecte = booleen(valeur);
            else if (k == "ServicesResolved") o.services_resolus = booleen(valeur);
            else if (k == "RSSI" && g_variant_is_of_type(valeur, G_VARIANT_TYPE_INT16)) o.rssi = g_variant_get_int16(valeur);
            else if (k == "UUIDs" && g_variant_is_of_type(valeur, G_VARIANT_TYPE_STRING_ARRAY)) {
                // The new list replaces the old one; without this, a second reading would append
                // duplicates.
                o.uuids.clear();
                GVariantIter u;
                g_variant_iter_init(&u, valeur);
                const gchar* s = nullptr;
                while (g_variant_iter_next(&u, "&s", &s)) o.uuids.push_back(minuscules(s));
            }
        } else if (k == "UUID") {
            // A value of the wrong type leaves the earlier UUID in place.
            if (auto u = texte(valeur)) o.uuid = minuscules(*u);
        } else if (carac && k == "Service") {
            o.service_parent = texte(valeur);
        }
        g_variant_unref(valeur);
    }
}

std::vector<ObjetBluez> lire_objets_bluez(GVariant* reponse) {
    std::vector<ObjetBluez> objets;
    if (!reponse) return objets;
    GVariant* dict = nullptr;
    // Both accepted forms end with an owned reference, from the child or from g_variant_ref, so
    // the single unref at the end fits either.
    if (g_variant_is_of_type(reponse, G_VARIANT_TYPE("(a{oa{sa{sv}}})"))) dict = g_variant_get_child_value(reponse, 0);
    else if (g_variant_is_of_type(reponse, G_VARIANT_TYPE("a{oa{sa{sv}}}"))) dict = g_variant_ref(reponse);
    else return objets;
    GVariantIter it;
    g_variant_iter_init(&it, dict);
    const gchar* chemin = nullptr;
    GVariant* interfaces = nullptr;
    // The path is borrowed from the dictionary and copied into the record; "@" hands over the
    // inner container, released after its interfaces are read.
    while (g_variant_iter_next(&it, "{&o@a{sa{sv}}}", &chemin, &interfaces)) {
        ObjetBluez o;
        o.chemin = chemin;
        GVariantIter i;
        g_variant_iter_init(&i, interfaces);
        const gchar* nom = nullptr;
        GVariant* proprietes = nullptr;
        while (g_variant_iter_next(&i, "{&s@a{sv}}", &nom, &proprietes)) {
            lire_proprietes_bluez(nom, proprietes, o);
            g_variant_unref(proprietes);
        }
        g_variant_unref(interfaces);
        objets.push_back(std::move(o));
    }
    g_variant_unref(dict);
    return objets;
}

// "AA:BB:CC:DD:EE:FF" gives "00000000-0000-0000-0000-aabbccddeeff".
std::optional<std::string> identifiant_depuis_adresse(std::string_view adresse) {
    if (adresse.size() != 17) return std::nullopt;
    std::string id = "00000000-0000-0000-0000-";
    for (std::size_t i = 0; i < adresse.size(); ++i) {
        const char c = adresse[i];
        // Indexes 2, 5, 8, 11 and 14 must hold the colons; the other twelve are digits.
        if (i % 3 == 2) {
            if (c != ':') return std::nullopt;
            continue;
        }
        if (c >= '0' && c <= '9') id += c;
        else if (c >= 'a' && c <= 'f') id += c;
        else if (c >= 'A' && c <= 'F') id += static_cast<char>(c - 'A' + 'a');
        else return std::nullopt;
    }
    return id;
}

}  // namespace tarvik::app
