// The protobuf wire encoding, as far as the module's client messages need
// it: one field read at a time from a message held in memory, and the
// writers the encoders append with. No schema: each decoder knows its own
// field numbers. Reading errors are thrown as Erreur with one short French
// text and nothing of a partly read message is kept.
#pragma once

#include "radio/primitives.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarvik::radio::meshtastic {

enum class TypeFil : std::uint8_t { varint = 0, fixe64 = 1, octets = 2, fixe32 = 5 };

// A forward-only read position over a message the caller keeps alive.
struct LecteurProto {
    std::span<const std::uint8_t> octets;
    std::size_t position = 0;
};

// One field: varint and fixed fields in `valeur`, length-delimited ones as a
// view into the message.
struct ChampProto {
    std::uint32_t numero = 0;
    TypeFil type = TypeFil::varint;
    std::uint64_t valeur = 0;
    std::span<const std::uint8_t> octets;
};

// Any field, as lire_champ_proto reads it.
std::optional<ChampProto> lire_champ_proto_general(LecteurProto& lecteur);

// The next field, or none at the end of the message. Throws "varint
// tronqué", "varint trop long", "champ protobuf tronqué", "numéro de champ
// invalide" or "type de champ protobuf non géré : N" (wire types 3, 4, 6, 7).
// Most fields of the module's messages have a one-byte tag and a one-byte
// varint or length, or a fixed 32-bit value: read here without a call; any
// other field, and every fault, goes to the general reader from the same
// position.
inline std::optional<ChampProto> lire_champ_proto(LecteurProto& lecteur) {
    const std::span<const std::uint8_t> o = lecteur.octets;
    const std::size_t p = lecteur.position;
    if (p >= o.size()) return std::nullopt;
    const std::size_t reste = o.size() - p;
    const std::uint8_t etiquette = o[p];
    if (etiquette < 0x80) {
        ChampProto c;
        c.numero = etiquette >> 3;
        switch (etiquette & 7) {
            case 0:
                if (reste >= 2 && o[p + 1] < 0x80) {
                    c.type = TypeFil::varint;
                    c.valeur = o[p + 1];
                    lecteur.position = p + 2;
                    return c;
                }
                break;
            case 2:
                if (reste >= 2 && o[p + 1] < 0x80 && o[p + 1] <= reste - 2) {
                    c.type = TypeFil::octets;
                    c.octets = o.subspan(p + 2, o[p + 1]);
                    lecteur.position = p + 2 + o[p + 1];
                    return c;
                }
                break;
            case 5:
                if (reste >= 5) {
                    c.type = TypeFil::fixe32;
                    c.valeur = std::uint32_t{o[p + 1]} | std::uint32_t{o[p + 2]} << 8 | std::uint32_t{o[p + 3]} << 16 |
                               std::uint32_t{o[p + 4]} << 24;
                    lecteur.position = p + 5;
                    return c;
                }
                break;
            default: break;
        }
    }
    return lire_champ_proto_general(lecteur);
}

// Appends one length-delimited field: tag, length, bytes.
void ecrire_champ_proto(Octets& tampon, std::uint32_t numero, std::span<const std::uint8_t> octets);
// Appends a varint field (tag then LEB128 value).
void ecrire_champ_varint(Octets& tampon, std::uint32_t numero, std::uint64_t valeur);
// Appends a fixed 32-bit field (tag then 4 bytes little-endian).
void ecrire_champ_fixe32(Octets& tampon, std::uint32_t numero, std::uint32_t valeur);

}  // namespace tarvik::radio::meshtastic
