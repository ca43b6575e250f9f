// The labels and words mixed into every key derivation of the household
// network: household sessions, the Wi-Fi group link, file transfers and
// pairing. Every device of a household derives the same identifiers and keys
// from them, so they are fixed for ever: a build with other values can no
// longer talk to the devices of its own household.
#pragma once

#include <string_view>

namespace tarvik::radio::reseau {

// Household sessions: salt of the group identifier and prefix of the
// session keys' info.
inline constexpr std::string_view libelle_foyer = "tarvik-foyer-1";
// Info of the household group identifier.
inline constexpr std::string_view mot_groupe_foyer = "grp-1";
// Info suffix, after the household label, of the sync announcements' key.
inline constexpr std::string_view mot_annonce_foyer = "annonce";
// Info suffixes of the two directions' keys, for sessions and transfers.
inline constexpr std::string_view mot_client = "client";
inline constexpr std::string_view mot_serveur = "serveur";
// Wi-Fi group link: salt of the group identifier and prefix of the
// per-sender frame key's info.
inline constexpr std::string_view libelle_wifi = "tarvik-wifi-1";
inline constexpr std::string_view mot_groupe_wifi = "groupe";
inline constexpr std::string_view mot_trame_wifi = "trame-1";
// File transfers: prefix of the two directions' keys.
inline constexpr std::string_view libelle_transfert = "tarvik-transfert-1";
// Pairing: the password's word, the two sides' identities, the link keys'
// info prefix and the joiner's seed info.
inline constexpr std::string_view mot_passe_liaison = "liaison";
inline constexpr std::string_view identite_rejoint = "tarvik-rejoint";
inline constexpr std::string_view identite_invite = "tarvik-invite";
inline constexpr std::string_view libelle_liaison = "tarvik-liaison-1";
inline constexpr std::string_view mot_graine = "graine";

static_assert(libelle_foyer.size() == 14);
static_assert(mot_groupe_foyer.size() == 5);
static_assert(mot_annonce_foyer.size() == 7);
static_assert(mot_client.size() == 6);
static_assert(mot_serveur.size() == 7);
static_assert(libelle_wifi.size() == 13);
static_assert(mot_groupe_wifi.size() == 6);
static_assert(mot_trame_wifi.size() == 7);
static_assert(libelle_transfert.size() == 18);
static_assert(mot_passe_liaison.size() == 7);
static_assert(identite_rejoint.size() == 14);
static_assert(identite_invite.size() == 13);
static_assert(libelle_liaison.size() == 16);
static_assert(mot_graine.size() == 6);

}  // namespace tarvik::radio::reseau
