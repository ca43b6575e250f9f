// The messages the user sends over the radio station: a free text, a quick
// status and an SOS, each checked, built as one application message and
// handed to the running station through confier_message_poste; and the
// erasure mark that the household Wi-Fi link reads back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/poste_radio/etat_radio.h"
#include "radio/messages.h"
#include "radio/poste/boucle.h"

namespace tarvik::app {

namespace fs = std::filesystem;

inline constexpr std::size_t texte_radio_max_caracteres = 400;
inline constexpr const char* sos_sans_position =
    "Un SOS porte votre position : branchez un GPS ou renseignez-la dans Paramètres, Messagerie.";

// 101 on external power, else the module's reported level, else 255 (also
// while the station is not connected). The caller holds the status lock.
std::uint8_t octet_puissance(const StatutPoste& statut);

// A position as the air carries it: 10⁻⁷ degree and whole metres, each
// rounded half away from zero and held to 32 bits, the altitude 0 without
// one, the time in whole seconds since 1970 (0 before it).
radio::PositionAir position_air(const radio::poste::PositionPoste& position, std::int64_t maintenant_ms,
                                std::uint8_t puissance);

// Trims the text and sends it to `vers`, or to everyone when `vers` is
// absent or 4294967295. Throws the refusal sentence.
void envoyer_texte_radio(EtatRadio& etat, std::string_view texte, std::optional<std::uint32_t> vers);
// A quick status to everyone, with `position` when there is one.
void envoyer_statut_radio(EtatRadio& etat, std::uint8_t code,
                          const std::optional<radio::poste::PositionPoste>& position);
// An SOS to everyone; refused without a position.
void envoyer_sos_radio(EtatRadio& etat, std::uint8_t code, const std::optional<radio::poste::PositionPoste>& position);

// Writes {"le_ms":…} to `effacement.json` of the radio folder through
// `effacement.provisoire` and a rename; any failure is dropped.
void noter_effacement_radio(const fs::path& dossier_radio, std::uint64_t le_ms);

}  // namespace tarvik::app
