// Channel links: the household's private channel as a Meshtastic channel
// URL (a prefix ending in "#", then the unpadded base64url of a ChannelSet),
// read with every check the household relies on, and written back.
#pragma once

#include "radio/primitives.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::radio::meshtastic {

// The prefix written before the ChannelSet unless the settings say otherwise.
inline constexpr std::string_view prefixe_lien_canal = "https://meshtastic.org/e/#";
inline constexpr std::size_t nom_canal_max = 11;  // bytes of UTF-8

struct CanalPrive {
    std::string nom;
    Octets cle;                 // 16 or 32 bytes
    std::uint32_t preset = 0;   // Meshtastic modem preset number
    bool region_us = false;     // false: Europe 868 MHz

    bool operator==(const CanalPrive&) const = default;
};

// The channel of a link, or an Erreur with the sentence of the first check
// that fails. Whatever stands before the last "#" is ignored.
CanalPrive lire_lien_canal(std::string_view lien);
// A channel from its parts, region unset; throws the sentence of the first
// check that fails.
CanalPrive valider_canal(std::string_view nom, const Octets& cle, std::uint32_t preset);
// `prefixe` followed by the channel's ChannelSet in unpadded base64url.
std::string ecrire_lien_canal(const CanalPrive& canal, std::string_view prefixe = prefixe_lien_canal);

}  // namespace tarvik::radio::meshtastic
