// The JSON forms of the station's records, as its files keep them and its
// commands return them. Writers give every key in a fixed order, absent
// values and non-finite numbers as null, f64 values in their shortest
// round-trip text with ".0" kept on whole values (2.0), f32 values in their
// shortest text for 32 bits (6.4, not 6.400000095367432). Readers take the keys in any
// order and skip those they do not know; a key given twice, a missing
// required key, a wrong type, a number out of its type's range or text
// after the value is an Erreur. Every record but ObjetEnregistre may also
// be read from an array holding its values in key order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "radio/poste/enregistrements.h"

namespace tarvik::radio {

nlohmann::ordered_json message_radio_en_json(const MessageRadio& message);
nlohmann::ordered_json contact_en_json(const Contact& contact);
nlohmann::ordered_json objet_enregistre_en_json(const ObjetEnregistre& objet);
nlohmann::ordered_json transfert_en_json(const Transfert& transfert);
nlohmann::ordered_json groupe_appareils_en_json(const GroupeAppareils& groupe);

// The compact forms, appended to `sortie`: a contact, a message, and the
// member "position": [latitude, longitude] or null inside an object.
void serialiser_contact(const Contact& contact, std::string& sortie);
void serialiser_message_radio(const MessageRadio& message, std::string& sortie);
void serialiser_champ_position(const std::optional<std::array<double, 2>>& position, std::string& sortie);
// One number as these forms write it: its shortest round-trip digits (for
// 32 bits when it is an f32), laid out as the JSON library does (2.0,
// 0.0001, 1e-05, 1e+16); a non-finite one as null.
void ecrire_reel_f64(std::string& sortie, double valeur);
void ecrire_reel_f32(std::string& sortie, float valeur);
// An f32 as a JSON value that the JSON library writes with the float's
// shortest digits; null when absent or not finite.
nlohmann::ordered_json f32_en_json(const std::optional<float>& valeur);

// The station report's members `batterie_module` and `wifi`, keys in order.
nlohmann::ordered_json etat_module_en_json(const EtatModule& etat);
nlohmann::ordered_json etat_wifi_local_en_json(const EtatWifiLocal& etat);

// One compact line (no line feed) or array.
std::string ecrire_message_radio(const MessageRadio& message);
std::string ecrire_contacts(const std::vector<Contact>& contacts);
std::string ecrire_objet_enregistre(const ObjetEnregistre& objet);
std::string ecrire_transferts(const std::vector<Transfert>& transferts);
std::string ecrire_groupe_appareils(const GroupeAppareils& groupe);

// From a parsed value (as the readers below, without the text checks).
MessageRadio message_radio_depuis_json(const nlohmann::json& valeur);
Contact contact_depuis_json(const nlohmann::json& valeur);
ObjetEnregistre objet_enregistre_depuis_json(const nlohmann::json& valeur);
Transfert transfert_depuis_json(const nlohmann::json& valeur);
GroupeAppareils groupe_appareils_depuis_json(const nlohmann::json& valeur);

MessageRadio lire_message_radio(std::string_view texte);
Contact lire_contact(std::string_view texte);
ObjetEnregistre lire_objet_enregistre(std::string_view texte);
Transfert lire_transfert(std::string_view texte);
GroupeAppareils lire_groupe_appareils_texte(std::string_view texte);
// `groupe.json`: the private channel's link.
std::string lire_lien_groupe(std::string_view texte);
// `identite.json`: {"noeud": n} or [n]; 0 is refused (no identity).
std::uint32_t lire_identite(std::string_view texte);

// A JSON array of records whose invalid elements are left out: `valides`
// holds the others in file order, `ecartes` counts those left out. An
// Erreur when the text is not one JSON array.
template <class T>
struct ListeLue {
    std::vector<T> valides;
    std::size_t ecartes = 0;
};
ListeLue<Contact> lire_contacts(std::string_view texte);
ListeLue<Transfert> lire_transferts(std::string_view texte);

// The bytes of a hexadecimal text, digits of either case; nothing when its
// length is odd or a pair is not base 16.
std::optional<std::vector<std::uint8_t>> octets_hexadecimaux(std::string_view texte);
std::string en_hexadecimal(const std::vector<std::uint8_t>& octets);

// A float as the double that prints as its shortest decimal form.
double reel_court(float valeur);

}  // namespace tarvik::radio
