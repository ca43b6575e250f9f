// The application messages the household's stations exchange over the
// radio and the Wi-Fi group link: a kind byte (1 to 12), then fields packed
// as varints, zigzag varints, fixed-width integers, raw bytes and UTF-8
// text that runs to the end of the buffer with no length before it.
#pragma once

#include "radio/objets_partages.h"
#include "radio/primitives.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tarvik::radio {

// The kind byte that opens every encoded message.
enum class GenreMessage : std::uint8_t {
    position = 1,
    statut = 2,
    sos = 3,
    texte = 4,
    objet_partage = 5,
    question = 6,
    reponse = 7,
    indicatif = 8,
    texte_direct = 9,
    accuse_lecture = 10,
    texte_groupe = 11,
    accuse_reception = 12,
};

inline constexpr std::size_t passages_max_reponse = 64;
inline constexpr std::size_t numeros_max_accuse = 32;
inline constexpr std::size_t emetteurs_max_accuse = 8;

// The station's position beacon.
struct Position {
    PositionAir position;
    bool operator==(const Position&) const = default;
};

// A quick status, code 1 to 10, with the position when one is known.
struct Statut {
    std::uint8_t code = 1;
    std::optional<PositionAir> position;
    bool operator==(const Statut&) const = default;
};

// A distress call, code 1 to 10, always with a position.
struct Sos {
    std::uint8_t code = 1;
    PositionAir position;
    bool operator==(const Sos&) const = default;
};

// A text without a number.
struct Texte {
    std::string texte;
    bool operator==(const Texte&) const = default;
};

// A question to a base station.
struct Question {
    std::uint16_t numero = 0;
    std::string texte;
    bool operator==(const Question&) const = default;
};

// A base station's answer: the question's number, its library's
// fingerprint, whether it refused, and the cited passages (kept sorted on
// the air).
struct Reponse {
    std::uint16_t numero = 0;
    std::uint32_t empreinte = 0;
    bool refus = false;
    std::vector<std::uint32_t> passages;
    std::string texte;
    bool operator==(const Reponse&) const = default;
};

// The sending station's call sign.
struct Indicatif {
    std::string texte;
    bool operator==(const Indicatif&) const = default;
};

// A text to one node; the destination travels outside the message.
struct TexteDirect {
    std::uint16_t numero = 0;  // the sender's message number, acknowledged by it
    std::string texte;         // UTF-8
    bool operator==(const TexteDirect&) const = default;
};

// Which numbered messages the user has read.
struct AccuseLecture {
    std::vector<std::uint16_t> numeros;
    bool operator==(const AccuseLecture&) const = default;
};

// A text to everyone on the channel.
struct TexteGroupe {
    std::uint16_t numero = 0;
    std::string texte;
    bool operator==(const TexteGroupe&) const = default;
};

struct EntreeAccuse {
    std::uint32_t noeud = 0;  // the node that sent the numbered messages
    std::vector<std::uint16_t> numeros;
    bool operator==(const EntreeAccuse&) const = default;
};

// Received numbered messages, grouped by their sender.
struct AccuseReception {
    std::vector<EntreeAccuse> entrees;
    bool operator==(const AccuseReception&) const = default;
};

// In kind order: the alternative's index + 1 is its kind byte.
using MessageAir = std::variant<Position, Statut, Sos, Texte, ObjetPartage, Question, Reponse, Indicatif,
                                TexteDirect, AccuseLecture, TexteGroupe, AccuseReception>;

GenreMessage genre_message(const MessageAir& message);

// The message's bytes on the air. Never fails, and enforces none of the
// decoder's limits: callers never build longer lists.
Octets encoder_message_radio(const MessageAir& message);
// Throws Erreur with the decoder's French text ("message tronqué",
// "type de message inconnu : 13", …). Bytes after the last field of a kind
// without a closing text are ignored.
MessageAir decoder_message_radio(std::span<const std::uint8_t> octets);

// A message with the node it came from and when it was first seen.
struct MessageDate {
    std::uint32_t origine = 0;
    std::uint64_t le_ms = 0;
    MessageAir message;
};

// FNV-1a 64 over the origin (4 bytes little-endian) and the whole encoding;
// the time is not hashed, so both roads give the same fingerprint.
std::uint64_t empreinte_message(const MessageDate& message);
// Each entry's fingerprint, ascending, without duplicates.
std::vector<std::uint64_t> empreintes_messages(const std::vector<MessageDate>& messages);

}  // namespace tarvik::radio
