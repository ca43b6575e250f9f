// The opened plaintext of a device's presence announcement on the local
// network: a refusal in one line, or fields within their limits.
#include "radio/reseau/session_foyer.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    radio::reseau::PresenceAppareil presence;
    try {
        presence = radio::reseau::lire_presence_appareil(fuzz::octets(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    if (!est_utf8_valide(presence.nom)) fuzz::defaut("un nom d'appareil coupé n'est plus UTF-8");
    std::size_t caracteres = 0;
    for (const char c : presence.nom) caracteres += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (caracteres > radio::reseau::caracteres_max_nom_appareil) fuzz::defaut("un nom d'appareil de plus de 64 caractères");
    return 0;
}
