// EtatCanalPrive: the household's private channel, from which the radio
// channel key and the household Wi-Fi group keys are derived, and the path
// of the file that keeps its link. Its lock is never taken together with
// the station's status lock. Changes go file first, then state, under the
// one lock, so two commands never interleave them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "radio/meshtastic/liens_canal.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct EtatCanalPrive {
    fs::path chemin;  // radio/groupe.json
    std::mutex verrou;
    std::optional<radio::meshtastic::CanalPrive> canal;
};

class EtatParametres;
struct EtatRadio;

// The state of the data folder's radio/groupe.json, loaded from it (no file,
// a locked folder or a link that does not parse give no channel).
std::shared_ptr<EtatCanalPrive> charger_etat_canal_prive(const fs::path& donnees);
// After an unlock, a restore or an erase: the channel is read again from the
// state's path and replaces the held one under the lock.
void recharger_canal_prive(EtatCanalPrive& etat);
// A copy of the channel in force, taken under the lock.
std::optional<radio::meshtastic::CanalPrive> canal_courant(EtatCanalPrive& etat);

// The settings text of a modem preset ("long-fast" 0, "long-slow" 1,
// "medium-fast" 4), none outside the table.
std::optional<std::string> texte_preset(std::uint32_t preset);
// SHA-256 of the key, its first four bytes as "ABCD-EF01".
std::string empreinte_cle(const radio::Octets& cle);

enum class RegionAttendue { etats_unis, europe, libre };

// The refusal of a channel for one band in a territory of the other, both
// bands named as the region table names them.
Erreur refus_bande_canal(bool canal_us, bool territoire_us);

// Reads the link, checks its preset and (unless `libre`) its region, then
// stores it. Throws the first failing check's sentence; nothing is stored then.
radio::meshtastic::CanalPrive appliquer_lien_canal(EtatCanalPrive& etat, std::string_view lien, RegionAttendue region);
// With a channel: writes groupe.json, then holds it. Without: removes the
// file (a missing one is fine), then holds none. A failure changes nothing.
void memoriser_lien_canal(EtatCanalPrive& etat, const std::optional<radio::meshtastic::CanalPrive>& canal);
// Sets messagerie.prereglage to the preset's text, unless it is already
// that or the number is outside the table.
void regler_prereglage_radio(std::uint32_t preset, EtatParametres& parametres);
// A new channel with a fresh 32-byte key for the household's territory.
radio::meshtastic::CanalPrive creer_canal_groupe(EtatCanalPrive& etat, EtatParametres& parametres, std::string_view nom,
                                                 std::string_view prereglage, bool etats_unis);

// The link prefix the settings give (messagerie.prefixe_lien_canal), the
// usual one for a program without settings or with an empty setting.
std::string prefixe_lien_canal_regle(EtatParametres* parametres);

// The interface's view: `groupe`, `connecte`, `module`, in that order; the
// link is written after `prefixe`.
nlohmann::ordered_json vue_canal_prive(EtatCanalPrive& canal, EtatRadio& radio,
                                       std::string_view prefixe = radio::meshtastic::prefixe_lien_canal);

}  // namespace tarvik::app
