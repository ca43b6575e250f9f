// BlueZ's object manager answer (GetManagedObjects), as the bus hands its
// serialised bytes over: read as (a{oa{sa{sv}}}) without trusting them,
// then each object as the plugin reads it. Seeds: answers of the mock
// BlueZ of the Bluetooth tests (an adapter, modules with and without
// name, signal strength and GATT objects).
#include <glib.h>

#include "plugins/bluetooth/identifiant_ble.h"
#include "plugins/bluetooth/objets_bluez.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    GBytes* octets = g_bytes_new(donnees, taille);
    GVariant* reponse = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE("(a{oa{sa{sv}}})"), octets, FALSE));
    const std::vector<app::ObjetBluez> objets = app::lire_objets_bluez(reponse);
    GVariant* dictionnaire = g_variant_get_child_value(reponse, 0);
    if (g_variant_n_children(dictionnaire) != objets.size()) fuzz::defaut("un objet de la réponse perdu à la lecture");
    g_variant_unref(dictionnaire);
    for (const app::ObjetBluez& o : objets) {
        for (const std::string& u : o.uuids)
            if (std::any_of(u.begin(), u.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
                fuzz::defaut("un UUID lu avec des majuscules");
        if (!o.adresse) continue;
        if (const auto id = app::identifiant_depuis_adresse(*o.adresse); id && id->size() != 36)
            fuzz::defaut("un identifiant de module de longueur autre que 36");
    }
    g_variant_unref(reponse);
    g_bytes_unref(octets);
    return 0;
}
