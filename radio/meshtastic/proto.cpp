/*
 * Decodes protobuf fields of any supported form and appends encoded ones to a growing buffer. The
 * header's inline reader keeps the short forms and falls back here with the position unmoved, so
 * both must agree on every field. The position advances as each part is read, so after a throw it
 * may stand inside a field. Byte fields are views into the message, not copies.
 */
#include "radio/meshtastic/proto.h"

#include "moteur/commun/erreur.h"

#include <string>

namespace tarvik::radio::meshtastic {

namespace {

// At most ten bytes; the tenth may not ask for more. Bits beyond the 64th
// are dropped.
std::uint64_t varint_proto(LecteurProto& l) {
    std::uint64_t valeur = 0;
    for (unsigned i = 0; i < 10; ++i) {
        if (l.position >= l.octets.size()) throw Erreur("varint tronqué");
        const std::uint8_t b = l.octets[l.position++];
        // Seven bits per byte, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300.
        valeur |= std::uint64_t{b & 0x7Fu} << (7 * i);
        if ((b & 0x80) == 0) return valeur;
    }
    throw Erreur("varint trop long");
}

std::span<const std::uint8_t> prendre_proto(LecteurProto& l, std::uint64_t n) {
    // Compared with what remains, because position + n could wrap for a 64-bit length.
    if (n > l.octets.size() - l.position) throw Erreur("champ protobuf tronqué");
    const auto vue = l.octets.subspan(l.position, static_cast<std::size_t>(n));
    l.position += static_cast<std::size_t>(n);
    return vue;
}

std::uint64_t petit_boutiste(std::span<const std::uint8_t> o) {
    std::uint64_t v = 0;
    // Goes from the last byte down: 01 02 00 00 gives 0x0201, or 513.
    for (std::size_t i = o.size(); i-- > 0;) v = v << 8 | o[i];
    return v;
}

}  // namespace

std::optional<ChampProto> lire_champ_proto_general(LecteurProto& lecteur) {
    if (lecteur.position >= lecteur.octets.size()) return std::nullopt;
    const std::uint64_t etiquette = varint_proto(lecteur);
    // A tag is a 32-bit number above 3 type bits, so this bound keeps the cast below lossless.
    if (etiquette >= (std::uint64_t{1} << 35)) throw Erreur("numéro de champ invalide");
    ChampProto champ;
    champ.numero = static_cast<std::uint32_t>(etiquette >> 3);
    switch (const unsigned type = etiquette & 7) {
        case 0:
            champ.type = TypeFil::varint;
            champ.valeur = varint_proto(lecteur);
            break;
        case 1:
            champ.type = TypeFil::fixe64;
            champ.valeur = petit_boutiste(prendre_proto(lecteur, 8));
            break;
        case 2: {
            champ.type = TypeFil::octets;
            const std::uint64_t longueur = varint_proto(lecteur);
            champ.octets = prendre_proto(lecteur, longueur);
            break;
        }
        case 5:
            champ.type = TypeFil::fixe32;
            champ.valeur = petit_boutiste(prendre_proto(lecteur, 4));
            break;
        default:
            throw Erreur("type de champ protobuf non géré : " + std::to_string(type));
    }
    return champ;
}

void ecrire_champ_proto(Octets& tampon, std::uint32_t numero, std::span<const std::uint8_t> octets) {
    // Widened before the shift so large numbers keep their top bits. Field 3 gives 3 << 3 | 2 =
    // 26.
    ecrire_varint(tampon, std::uint64_t{numero} << 3 | 2);
    ecrire_varint(tampon, octets.size());
    tampon.insert(tampon.end(), octets.begin(), octets.end());
}

void ecrire_champ_varint(Octets& tampon, std::uint32_t numero, std::uint64_t valeur) {
    ecrire_varint(tampon, std::uint64_t{numero} << 3);
    ecrire_varint(tampon, valeur);
}

void ecrire_champ_fixe32(Octets& tampon, std::uint32_t numero, std::uint32_t valeur) {
    ecrire_varint(tampon, std::uint64_t{numero} << 3 | 5);
    ecrire_u32(tampon, valeur);
}

}  // namespace tarvik::radio::meshtastic
