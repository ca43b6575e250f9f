#include "app/poste_radio/etat_radio.h"

#include <algorithm>
#include <cstdio>

#include "moteur/commun/horloge.h"
#include "radio/poste/chargement_poste.h"
#include "radio/poste/json_poste.h"

namespace tarvik::app {

using nlohmann::ordered_json;

std::shared_ptr<EtatRadio> charger_etat_radio(const fs::path& donnees) {
    auto etat = std::make_shared<EtatRadio>();
    etat->dossier_radio = donnees / "radio";
    etat->statut = radio::charger_statut_poste(etat->dossier_radio, horloge_systeme());
    etat->maintenu = radio::poste_maintenu(etat->dossier_radio);
    return etat;
}

void recharger_poste_radio(EtatRadio& etat, const fs::path& donnees) {
    const fs::path dossier = donnees / "radio";
    StatutPoste frais = radio::charger_statut_poste(dossier, horloge_systeme());
    {
        std::lock_guard verrou(etat.verrou);
        radio::remplacer_statut_fichiers(etat.statut, std::move(frais));
    }
    etat.maintenu = radio::poste_maintenu(dossier);
}

std::vector<Contact> lister_contacts_poste(const EtatRadio& etat) {
    std::vector<Contact> liste;
    liste.reserve(etat.statut.contacts.size());
    for (const auto& [noeud, contact] : etat.statut.contacts)
        if (!etat.statut.noeud || *etat.statut.noeud != noeud) liste.push_back(contact);
    return liste;
}

bool comparer_contacts(const Contact& a, const Contact& b) {
    if (a.pelmun != b.pelmun) return a.pelmun;
    return a.vu_le_ms > b.vu_le_ms;
}

ApercuPoste apercu_poste_radio(EtatRadio& etat) {
    std::lock_guard verrou(etat.verrou);
    const StatutPoste& s = etat.statut;
    ApercuPoste apercu{s.connecte, s.erreur, s.mode_licencie, s.batterie_module, s.noeud, lister_contacts_poste(etat)};
    std::stable_sort(apercu.contacts.begin(), apercu.contacts.end(), comparer_contacts);
    return apercu;
}

std::vector<MessageRadio> derniers_messages_radio(EtatRadio& etat, std::size_t n) {
    std::lock_guard verrou(etat.verrou);
    const std::size_t debut = etat.statut.messages.size() > n ? etat.statut.messages.size() - n : 0;
    return {etat.statut.messages.begin() + static_cast<std::ptrdiff_t>(debut), etat.statut.messages.end()};
}

ordered_json contact_en_json(const Contact& c) { return radio::contact_en_json(c); }

ordered_json serialiser_message_radio(const MessageRadio& m) { return radio::message_radio_en_json(m); }

std::string noeud_hexadecimal(std::uint32_t noeud) {
    char tampon[12];
    std::snprintf(tampon, sizeof tampon, "!%x", noeud);
    return tampon;
}

std::string nom_expediteur(const std::vector<Contact>& contacts, std::uint32_t noeud) {
    const auto it = std::find_if(contacts.begin(), contacts.end(), [&](const Contact& c) { return c.noeud == noeud; });
    if (it != contacts.end() && !it->indicatif.empty()) return it->indicatif;
    return noeud_hexadecimal(noeud);
}

}  // namespace tarvik::app
