// Between the application messages the air and the Wi-Fi carry and the
// station's message records: what a message shows as, and the message a
// record stands for when the station shares its history again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "radio/messages.h"
#include "radio/poste/enregistrements.h"

namespace tarvik::radio::poste {

// A message as the list shows it.
struct FormeMessage {
    std::string genre;  // "texte", "statut", "sos", "question", "reponse"
    std::string texte;
    std::optional<std::array<double, 2>> position;  // degrees
    std::optional<std::uint16_t> numero;             // a numbered text's number
    std::optional<std::uint16_t> question;           // a question's number, or the one an answer answers
    std::optional<ReponseRadio> reponse;             // an answer's passages, fingerprint and refusal

    bool operator==(const FormeMessage&) const = default;
};

// Statuses, SOS, texts, questions and answers; nothing for the other kinds
// (receipts, shared objects, call signs, beacons).
std::optional<FormeMessage> classer_message_air(const MessageAir& message);

// The message a record stands for: an SOS needs a position and a known
// status text, a status a known status text, a text becomes a group text
// when it has a number and a plain text otherwise. Nothing for the other
// kinds.
std::optional<MessageAir> message_air_du_message(const MessageRadio& message);

// The code of a quick status's exact text (1 to 10), else 0.
std::uint8_t code_statut_rapide(std::string_view texte);

}  // namespace tarvik::radio::poste
