/*
 * Builds and opens the sealed presence datagram of the household. Sealing writes the presence as a
 * compact body, puts a clear 24-byte header before it and encrypts the body in place, with the
 * header covered by the tag. Opening checks the size, the magic and the group first, then decrypts
 * a copy and decodes it. The functions keep no state, so the caller supplies the key and a new
 * nonce for each sealing.
 */
#include "radio/reseau/annonce_foyer.h"

#include <algorithm>
#include <string>

#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "radio/reseau/constantes.h"
#include "radio/reseau/session_chiffree.h"

namespace tarvik::radio::reseau {

namespace {

constexpr std::array<std::uint8_t, 4> debut_annonce{'Z', 'Q', 'F', 1};

}  // namespace

Cle32 cle_annonce_foyer(const Cle32& cle_foyer) {
    const std::string info = std::string(libelle_foyer) + std::string(mot_annonce_foyer);
    Cle32 cle;
    chiffrement::hkdf_sha256(cle_foyer.octets(), octets_de(libelle_foyer), octets_de(info), cle.octets());
    return cle;
}

Octets corps_annonce_foyer(const PresenceAppareil& presence) {
    Octets corps;
    ecrire_varint(corps, presence.appareil);
    ecrire_chaine(corps, presence.nom);
    ecrire_varint(corps, presence.marqueur);
    ecrire_varint(corps, presence.port);
    // A zero is left out altogether, so such a body ends right after the port.
    if (presence.formes != 0) ecrire_varint(corps, presence.formes);
    return corps;
}

Octets sceller_annonce_foyer(const Cle32& cle_annonce, const IdentifiantGroupe& groupe, const NonceAnnonce& nonce,
                             const PresenceAppareil& presence) {
    Octets corps = corps_annonce_foyer(presence);
    Effaceur effaceur{corps};
    Octets datagramme(debut_annonce.begin(), debut_annonce.end());
    datagramme.insert(datagramme.end(), groupe.begin(), groupe.end());
    datagramme.insert(datagramme.end(), nonce.begin(), nonce.end());
    datagramme.insert(datagramme.end(), corps.begin(), corps.end());
    // Room for the tag is made before the spans are taken, since growing the vector may move its
    // bytes. A 30-byte body gives 24 + 30 + 16 = 70 bytes.
    datagramme.resize(datagramme.size() + chiffrement::taille_etiquette);
    const std::span<std::uint8_t> tout(datagramme);
    chiffrement::sceller_aes_gcm(cle_annonce, std::span<const std::uint8_t, 12>(nonce), tout.first(taille_entete_annonce),
                                 tout.subspan(taille_entete_annonce, corps.size()),
                                 tout.last<chiffrement::taille_etiquette>());
    return datagramme;
}

std::optional<PresenceAppareil> ouvrir_annonce_foyer(const Cle32& cle_annonce, const IdentifiantGroupe& groupe,
                                                     std::span<const std::uint8_t> datagramme) {
    // 24 bytes of header and 16 of tag: below that, the fixed offsets and the body's range would
    // run outside the datagram.
    if (datagramme.size() < taille_min_annonce) return std::nullopt;
    if (!std::equal(debut_annonce.begin(), debut_annonce.end(), datagramme.begin())) return std::nullopt;
    if (!std::equal(groupe.begin(), groupe.end(), datagramme.begin() + 4)) return std::nullopt;
    const auto nonce = datagramme.subspan<12, 12>();
    Octets corps(datagramme.begin() + taille_entete_annonce, datagramme.end() - chiffrement::taille_etiquette);
    Effaceur effaceur{corps};
    if (!chiffrement::ouvrir_aes_gcm(cle_annonce, nonce, datagramme.first(taille_entete_annonce), corps,
                                     datagramme.last<chiffrement::taille_etiquette>()))
        return std::nullopt;
    // A matching tag shows that the sender had the key, not that the body decodes, so a decoding
    // error also just drops the datagram.
    try {
        return lire_presence_appareil(corps);
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

}  // namespace tarvik::radio::reseau
