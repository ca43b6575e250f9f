// The application messages the household's stations exchange over the
// radio and the Wi-Fi group link: a kind byte, then fields packed as
// varints, fixed-width integers and UTF-8 text. Only the numbered text
// kinds are built so far; the other kinds join the variant as they come.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tarvik::radio {

using Octets = std::vector<std::uint8_t>;

// The kind byte that opens every encoded message.
enum class GenreMessage : std::uint8_t {
    texte_direct = 9,
    texte_groupe = 11,
};

// A text to one node; the destination travels outside the message.
struct TexteDirect {
    std::uint16_t numero = 0;  // the sender's message number, acknowledged by it
    std::string texte;         // UTF-8
};

// A text to everyone on the channel.
struct TexteGroupe {
    std::uint16_t numero = 0;
    std::string texte;
};

using MessageAir = std::variant<TexteDirect, TexteGroupe>;

GenreMessage genre_message(const MessageAir& message);

// Appends `valeur` as an unsigned LEB128 varint in its shortest form.
void ecrire_varint(Octets& sortie, std::uint64_t valeur);

// The message's bytes on the air: the kind byte, then its fields. Texts run
// to the end of the buffer with no length before them.
Octets encoder_message_radio(const MessageAir& message);

}  // namespace tarvik::radio
