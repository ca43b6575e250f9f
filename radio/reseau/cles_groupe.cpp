// The Wi-Fi group's identifier and frame keys.
#include "radio/reseau/cles_groupe.h"

#include <string>

#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/fichiers.h"
#include "radio/reseau/constantes.h"

namespace tarvik::radio::reseau {

// The length of the output span sets how much HKDF produces, here the 8 bytes of
// IdentifiantGroupe.
IdentifiantGroupe identifiant_groupe_wifi(std::span<const std::uint8_t> cle_groupe) {
    IdentifiantGroupe groupe{};
    chiffrement::hkdf_sha256(cle_groupe, octets_de(libelle_wifi), octets_de(mot_groupe_wifi), groupe);
    return groupe;
}

Cle32 deriver_cle_wifi(std::span<const std::uint8_t> cle_groupe, const IdentifiantEmetteur& emetteur) {
    // The two words run together with no separator, "tarvik-wifi-1trame-1"; with the sender's
    // identifier as salt, one group key gives each sender its own frame key.
    const std::string info = std::string(libelle_wifi) + std::string(mot_trame_wifi);
    Cle32 cle;
    chiffrement::hkdf_sha256(cle_groupe, emetteur, octets_de(info), cle.octets());
    return cle;
}

}  // namespace tarvik::radio::reseau
