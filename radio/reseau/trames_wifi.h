// The frames of the household Wi-Fi group link: what one datagram holds
// once opened with its sender's key. A kind byte (1 to 11), then the kind's
// fields with the radio codec's primitives, byte strings (a varint length,
// then raw bytes) and lists (a varint count of at most 512).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "radio/messages.h"
#include "radio/objets_partages.h"
#include "radio/primitives.h"

namespace tarvik::radio::reseau {

inline constexpr std::size_t elements_max_trame_wifi = 512;

// A station's announcement, with the digests of what it shares.
struct Presence {
    std::string libelle;
    std::uint64_t objets = 0;
    std::uint64_t messages = 0;
    bool operator==(const Presence&) const = default;
};

// A reachability check; the answer carries the same bytes.
struct Echo {
    Octets octets;
    bool operator==(const Echo&) const = default;
};
struct EchoRetour {
    Octets octets;
    bool operator==(const EchoRetour&) const = default;
};

// One application message delivered directly; number 0 wants no
// acknowledgement, node 0xFFFFFFFF is every station. The message's bytes
// travel as they are.
struct Remise {
    std::uint32_t numero = 0;
    std::uint32_t vers = 0;
    Octets message;
    bool operator==(const Remise&) const = default;
};

struct AccuseRemise {
    std::uint32_t numero = 0;
    bool operator==(const AccuseRemise&) const = default;
};

struct EntreeSommaireObjet {
    std::uint64_t id = 0;
    std::uint64_t revision = 0;
    std::uint32_t auteur = 0;
    bool operator==(const EntreeSommaireObjet&) const = default;
};

// The sender's shared objects between two bounds.
struct SommaireObjets {
    std::uint64_t min = 0, max = 0;
    std::vector<EntreeSommaireObjet> entrees;
    bool operator==(const SommaireObjets&) const = default;
};

struct Objets {
    std::vector<ObjetPartage> objets;
    bool operator==(const Objets&) const = default;
};

// The fingerprints of the sender's messages between two bounds.
struct SommaireMessages {
    std::uint64_t min = 0, max = 0;
    std::vector<std::uint64_t> empreintes;
    bool operator==(const SommaireMessages&) const = default;
};

struct Messages {
    std::vector<MessageDate> messages;
};

// A station the sender knows, with its last position (degrees × 10⁷).
struct Terminal {
    std::uint32_t noeud = 0;
    std::string indicatif;
    std::int32_t latitude = 0, longitude = 0;
    std::uint64_t le_ms = 0;
    bool operator==(const Terminal&) const = default;
};

struct Terminaux {
    std::vector<Terminal> terminaux;
    bool operator==(const Terminaux&) const = default;
};

// Carried unchanged: the codec gives its numbers no meaning.
struct TrameNumeros {
    std::uint16_t a = 0, b = 0, c = 0;
    Octets octets;
    bool operator==(const TrameNumeros&) const = default;
};

// In kind order: the alternative's index + 1 is its kind byte.
using TrameWifi = std::variant<Presence, Echo, EchoRetour, Remise, AccuseRemise, SommaireObjets, Objets,
                               SommaireMessages, Messages, Terminaux, TrameNumeros>;

// Never fails; writes every element, even beyond what a receiver accepts.
Octets encoder_trame_wifi(const TrameWifi& trame);
// Throws Erreur: "message tronqué", "trame Wi-Fi inconnue : {kind}",
// "trame Wi-Fi de {n} éléments refusée", "nombre hors limites : {n}", or an
// element's own failure. Bytes after the last field are ignored.
TrameWifi decoder_trame_wifi(std::span<const std::uint8_t> octets);

// The element readers of the lists.
EntreeSommaireObjet lire_entree_sommaire_objet(LecteurOctets& lecteur);
std::uint64_t lire_empreinte(LecteurOctets& lecteur);
MessageDate lire_message_date(LecteurOctets& lecteur);
Terminal lire_terminal(LecteurOctets& lecteur);

// FNV-1a 64 over the sorted, deduplicated fingerprints, 8 bytes
// little-endian each.
std::uint64_t empreinte_messages_partages(std::vector<std::uint64_t> empreintes);
// FNV-1a 64 over the objects in ascending id order, 24 bytes each: id,
// revision and author widened to 64 bits, little-endian.
std::uint64_t empreinte_objets_partages(std::vector<EntreeSommaireObjet> objets);

}  // namespace tarvik::radio::reseau
