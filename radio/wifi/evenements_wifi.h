// Applying what a turn of the Wi-Fi group link queued to the station state:
// deliveries, new terminals, shared objects, merged history and positions.
#pragma once

#include <cstdint>
#include <filesystem>

#include "radio/poste/liaison_wifi.h"
#include "radio/wifi/lien_wifi.h"

namespace tarvik::radio::wifi {

inline constexpr std::uint64_t avance_max_ms = 60'000;
using poste::terminal_muet;

// `le_ms` of the radio folder's effacement.json; 0 for a missing, unreadable
// or malformed file (a missing or repeated `le_ms` included).
std::uint64_t lire_effacement(const std::filesystem::path& dossier_radio);

// Merges a terminal's shared history into the station's messages, in
// ascending `le_ms`. Entries from node 0, dated at or before the erase mark
// or more than a minute ahead, that are not conversation kinds, or that
// the station already holds are skipped. Two entries are the same when
// their sender and content match and their times lie within the duplicate
// window, so one message's two roads merge while equal statuses sent hours
// apart both stay. True when one was merged.
bool fusionner_messages_wifi(LienWifi& lien, StatutPoste& statut, const MessagesRecusWifi& recus, std::uint32_t noeud,
                             std::uint64_t effacement_ms, std::uint64_t maintenant_ms);

// Takes the link's queued events in order, applies them and leaves the
// queue empty; received messages go to `resultat.recus` for the loop.
void appliquer_evenements_wifi(LienWifi& lien, StatutPoste& statut, std::uint32_t noeud, std::uint64_t maintenant_ms,
                               ResultatTourWifi& resultat);

}  // namespace tarvik::radio::wifi
