// One transcribed radio transmission, as a line of the radio log
// (radio/transcriptions.jsonl) and as the payload of "transmission-radio":
// a compact JSON object with exactly the keys debut_ms, duree_ms, canal,
// texte and audio, in that order. The log lies in the radio folder, which
// the vault may protect, so its lines are outside bytes when read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::app {

struct Transmission {
    std::uint64_t debut_ms = 0;  // ms since 1970 UTC, pre-roll included
    std::uint64_t duree_ms = 0;  // 16 kHz samples × 1000 / 16000
    std::string canal;
    std::string texte;
    std::optional<std::string> audio;  // the kept recording's file name
    bool operator==(const Transmission&) const = default;
};

nlohmann::ordered_json transmission_en_json(const Transmission& t);

// Appends the compact object (no line feed) to `sortie`.
void ecrire_ligne_transcription(const Transmission& t, std::string& sortie);

// One line read back: nothing unless it is one JSON object with the four
// keys debut_ms, duree_ms (unsigned whole numbers), canal, texte (texts),
// `audio` text, null or absent, no key twice and nothing but white space
// after it. Unknown keys are ignored.
std::optional<Transmission> lire_ligne_transcription(std::string_view ligne);

// Every line of the log that reads as a Transmission, in the file's order
// ("\r\n" taken as "\n"); the others are skipped.
std::vector<Transmission> lire_lignes_transcription(std::string_view texte);

}  // namespace tarvik::app
