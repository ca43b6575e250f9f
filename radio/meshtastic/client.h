// The module's client protocol: the ToRadio messages the station writes,
// the AdminMessage payloads it sends to its own module, and the FromRadio
// messages and port payloads it reads. Plain functions, no state; decoders
// throw Erreur with one French sentence (the reading errors of proto.h, or
// "numéro de nœud absent").
#pragma once

#include "radio/meshtastic/proto.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace tarvik::radio::meshtastic {

inline constexpr std::uint32_t port_position = 3;
inline constexpr std::uint32_t port_info_noeud = 4;
inline constexpr std::uint32_t port_routage = 5;
inline constexpr std::uint32_t port_admin = 6;
inline constexpr std::uint32_t port_telemetrie = 67;
inline constexpr std::uint32_t port_prive = 256;
inline constexpr std::uint32_t noeud_diffusion = 0xFFFFFFFF;

inline constexpr std::uint32_t preset_long_fast = 0;
inline constexpr std::uint32_t preset_long_slow = 1;
inline constexpr std::uint32_t preset_medium_fast = 4;
inline constexpr std::uint32_t region_us = 1;
inline constexpr std::uint32_t region_eu_868 = 3;

// One MeshPacket and its decoded Data, under the Meshtastic field names.
struct PaquetRadio {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t channel = 0;
    std::uint32_t id = 0;
    std::uint32_t portnum = 0;
    Octets payload;
    bool want_response = false;
    std::uint32_t request_id = 0;
    std::uint32_t hop_limit = 0;
    bool want_ack = false;
    std::uint32_t priority = 0;
    std::optional<float> rx_snr;        // read only
    std::optional<std::int32_t> rx_rssi;  // read only

    bool operator==(const PaquetRadio&) const = default;
};

struct PositionNoeud {
    std::int32_t latitude_i = 0;   // 1e-7 degree
    std::int32_t longitude_i = 0;  // 1e-7 degree
    std::int32_t altitude = 0;     // metres
    std::uint32_t temps = 0;       // seconds since 1970

    bool operator==(const PositionNoeud&) const = default;
};

struct MesuresBatterie {
    std::optional<float> tension;         // volts
    std::optional<std::uint8_t> niveau;   // 0-100 %
    bool secteur = false;                 // on external power

    bool operator==(const MesuresBatterie&) const = default;
};

struct InfoNoeud {
    std::uint32_t noeud = 0;
    std::optional<std::string> nom;
    bool licencie = false;
    std::optional<PositionNoeud> position;
    std::uint32_t vu = 0;  // last heard, seconds; 0 when absent
    std::optional<MesuresBatterie> batterie;

    bool operator==(const InfoNoeud&) const = default;
};

struct ReglagesCanal {
    std::string nom;
    Octets cle;

    bool operator==(const ReglagesCanal&) const = default;
};

struct Routage {
    std::uint32_t request_id = 0;
    std::uint32_t erreur = 0;  // Routing error_reason
};
struct MonNoeud {
    std::uint32_t noeud = 0;
};
struct Canal {
    std::uint32_t index = 0;
    ReglagesCanal reglages;
    bool primaire = false;
};
struct ConfigLora {
    Octets lora;  // the LoRaConfig message, whole
};
struct ConfigFinie {
    std::uint32_t id = 0;
};
struct Redemarrage {};
struct Autre {};

using DepuisRadio =
    std::variant<PaquetRadio, Routage, MonNoeud, InfoNoeud, Canal, ConfigLora, ConfigFinie, Redemarrage, Autre>;

struct Telemetrie {
    std::uint32_t temps = 0;
    std::optional<MesuresBatterie> batterie;
};

// ToRadio { packet = MeshPacket { decoded = Data } }; fields at 0, false
// or empty are left out, the decoded part never.
Octets encoder_vers_radio(const PaquetRadio& paquet);
// ToRadio { want_config_id = id }.
Octets demander_config_module(std::uint32_t id);
// ToRadio { heartbeat = {} }: 3A 00.
Octets encoder_battement();

// AdminMessage { get_config_request = SESSIONKEY_CONFIG }: 28 08.
Octets demander_cle_session();
// AdminMessage { set_channel = the primary channel, session_passkey }.
Octets encoder_reglage_canal(const ReglagesCanal& reglages, std::span<const std::uint8_t> cle_session);
// AdminMessage { set_config = { lora }, session_passkey }: the module's
// current LoRaConfig (or a fresh one) with use_preset, the preset and the
// region appended, so they override while every other setting stays.
Octets encoder_config_lora(const std::optional<Octets>& lora_actuelle, std::uint32_t preset, bool us,
                           std::span<const std::uint8_t> cle_session);
// A fresh LoRaConfig: use_preset, the preset unless 0, the region, hop
// limit 3, transmit on.
Octets config_lora_neuve(std::uint32_t preset, bool us);

// The first FromRadio field this program knows decides; the rest of the
// message is not looked at.
DepuisRadio decoder_depuis_radio(std::span<const std::uint8_t> octets);
// The module's transmit queue, from FromRadio field 11: slots free out of
// its length.
struct EtatFileModule {
    std::int32_t res = 0;  // the result of the last packet queued
    std::uint32_t libres = 0;
    std::uint32_t longueur = 0;

    bool operator==(const EtatFileModule&) const = default;
};
// The queue status of a FromRadio that carries one (decoder_depuis_radio
// answers Autre for it); none for any other FromRadio. Throws the reading
// errors.
std::optional<EtatFileModule> decoder_etat_file(std::span<const std::uint8_t> depuis_radio);
// The long name of a User, else its short one, trimmed; none when both are blank.
std::optional<std::string> decoder_nom_noeud(std::span<const std::uint8_t> user);
// None when out of range or at (0, 0).
std::optional<PositionNoeud> decoder_position(std::span<const std::uint8_t> position);
Telemetrie decoder_telemetrie(std::span<const std::uint8_t> telemetrie);
// The first session_passkey of an AdminMessage.
std::optional<Octets> extraire_cle_session(std::span<const std::uint8_t> admin);
ReglagesCanal decoder_reglages_canal(std::span<const std::uint8_t> reglages);

}  // namespace tarvik::radio::meshtastic
