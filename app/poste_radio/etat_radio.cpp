/*
 * Builds the radio station's state from its folder and turns it into what the interface shows.
 * Loading reads the status and the kept-connected marker; a reload swaps only the file-backed
 * lists in the live status. Readers take the status lock just long enough to copy, then sort or
 * convert their copy to JSON without it. The remaining functions name links and nodes for display.
 */
#include "app/poste_radio/etat_radio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "moteur/commun/horloge.h"
#include "radio/poste/chargement_poste.h"
#include "radio/poste/json_poste.h"

namespace tarvik::app {

using nlohmann::ordered_json;

// No lock is needed while filling the state: nobody else holds the pointer before it is returned.
std::shared_ptr<EtatRadio> charger_etat_radio(const fs::path& donnees) {
    auto etat = std::make_shared<EtatRadio>();
    etat->dossier_radio = donnees / "radio";
    etat->statut = radio::charger_statut_poste(etat->dossier_radio, horloge_systeme());
    etat->maintenu = radio::poste_maintenu(etat->dossier_radio);
    return etat;
}

void recharger_poste_radio(EtatRadio& etat, const fs::path& donnees) {
    const fs::path dossier = donnees / "radio";
    // The files are read before the lock is taken, so a running station is not blocked by the
    // disk.
    StatutPoste frais = radio::charger_statut_poste(dossier, horloge_systeme());
    {
        std::lock_guard verrou(etat.verrou);
        radio::remplacer_statut_fichiers(etat.statut, std::move(frais));
    }
    // The marker's mirror is atomic, so it is stored outside the status lock.
    etat.maintenu = radio::poste_maintenu(dossier);
}

std::vector<Contact> lister_contacts_poste(const EtatRadio& etat) {
    std::vector<Contact> liste;
    liste.reserve(etat.statut.contacts.size());
    for (const auto& [noeud, contact] : etat.statut.contacts) liste.push_back(contact);
    return liste;
}

// Strict ordering for the sort: when both flags are equal, the larger vu_le_ms comes first. Equal
// times compare as equivalent in both directions.
bool comparer_contacts(const Contact& a, const Contact& b) {
    if (a.pelmun != b.pelmun) return a.pelmun;
    return a.vu_le_ms > b.vu_le_ms;
}

EtatRadio::~EtatRadio() {
    // The exit clean-up stops the station first; this only spares a
    // forgotten one from terminating the program.
    if (poste && poste->fil.joinable()) {
        (void)poste->ordres.envoyer(radio::poste::Arreter{});
        // The stop order has to go out before this wait, or the join could last as long as the
        // station runs. The last owner of the state must not be the station's own thread, since a
        // thread cannot join itself.
        poste->fil.join();
    }
}

// Comparisons are exact and case-sensitive, and "usb" is the fallback: "ble:12" gives "bluetooth",
// while "COM3" gives "usb".
std::string liaison_du_port(std::string_view port) {
    if (port.empty()) return "";
    if (port == "wifi") return "wifi";
    if (port == "simulation") return "simulation";
    if (port.starts_with("ble:")) return "bluetooth";
    return "usb";
}

ApercuPoste apercu_poste_radio(EtatRadio& etat) {
    ApercuPoste a;
    {
        std::lock_guard verrou(etat.verrou);
        const StatutPoste& s = etat.statut;
        a.connecte = s.connecte;
        a.port = s.port;
        a.liaison = liaison_du_port(s.port);
        a.noeud = s.noeud;
        a.en_attente = s.en_attente;
        a.temps_disponible_s = s.temps_disponible_s;
        a.erreur = s.erreur;
        // lister_contacts_poste does not lock by itself, so this call has to stay inside the
        // locked block.
        a.contacts = lister_contacts_poste(etat);
        a.reconnexion = s.reconnexion;
        // These fields are copied only while connected; otherwise the snapshot keeps its defaults,
        // so values left from an earlier link are not shown.
        if (s.connecte) {
            a.station_de_base = s.station_de_base;
            a.mode_licencie = s.mode_licencie;
            a.batterie_module = s.batterie_module;
            a.wifi = s.wifi;
        }
    }
    // Sorted after the lock is released, since only the copy is touched. The stable sort keeps
    // contacts that compare equal in the table's node order, so the list does not shuffle between
    // two snapshots.
    std::stable_sort(a.contacts.begin(), a.contacts.end(), comparer_contacts);
    // Stopped, the link is only the switch; running, the link's own record.
    a.wifi.actif = etat.wifi.load();
    a.wifi.port = etat.adresse_wifi ? etat.adresse_wifi->port() : port_wifi_local;
    a.maintenu = etat.maintenu.load();
    return a;
}

ordered_json apercu_en_json(const ApercuPoste& a) {
    // Both branches must be ordered_json for the conditional to have one type; an empty optional
    // becomes null.
    const auto ou_null = [](const auto& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
    // ordered_json writes members in insertion order, so the order of the assignments below is the
    // order of the output.
    ordered_json j;
    j["connecte"] = a.connecte;
    j["port"] = a.port;
    j["liaison"] = a.liaison;
    j["noeud"] = ou_null(a.noeud);
    j["en_attente"] = a.en_attente;
    j["temps_disponible_s"] = a.temps_disponible_s;
    j["erreur"] = ou_null(a.erreur);
    j["station_de_base"] = a.station_de_base;
    // Set first so that an empty contact list comes out as [] and not null.
    j["contacts"] = ordered_json::array();
    for (const Contact& c : a.contacts) j["contacts"].push_back(radio::contact_en_json(c));
    j["wifi"] = radio::etat_wifi_local_en_json(a.wifi);
    // Three states shrink to a boolean here: anything other than oui, inconnu included, is
    // reported as false.
    j["mode_licencie"] = a.mode_licencie == ModeLicencie::oui;
    j["batterie_module"] = a.batterie_module ? radio::etat_module_en_json(*a.batterie_module) : ordered_json(nullptr);
    j["reconnexion"] = a.reconnexion;
    j["maintenu"] = a.maintenu;
    return j;
}

std::vector<MessageRadio> derniers_messages_radio(EtatRadio& etat, std::size_t n) {
    std::lock_guard verrou(etat.verrou);
    // Index of the first message kept: with 50 messages and n = 20 it is 30. The comparison comes
    // first because the subtraction is unsigned and would wrap when n exceeds the size; in that
    // case the whole list is returned.
    const std::size_t debut = etat.statut.messages.size() > n ? etat.statut.messages.size() - n : 0;
    return {etat.statut.messages.begin() + static_cast<std::ptrdiff_t>(debut), etat.statut.messages.end()};
}

ordered_json contact_en_json(const Contact& c) { return radio::contact_en_json(c); }

ordered_json serialiser_message_radio(const MessageRadio& m) { return radio::message_radio_en_json(m); }

std::string noeud_hexadecimal(std::uint32_t noeud) {
    // The longest result is "!ffffffff", 9 characters and the terminator, so 12 is enough. Leading
    // zeros are not written.
    char tampon[12];
    std::snprintf(tampon, sizeof tampon, "!%x", noeud);
    return tampon;
}

// Works on a list the caller already copied, so it takes no lock. A known contact with an empty
// call sign is named like an unknown node.
std::string nom_expediteur(const std::vector<Contact>& contacts, std::uint32_t noeud) {
    const auto it = std::find_if(contacts.begin(), contacts.end(), [&](const Contact& c) { return c.noeud == noeud; });
    if (it != contacts.end() && !it->indicatif.empty()) return it->indicatif;
    return noeud_hexadecimal(noeud);
}

}  // namespace tarvik::app
