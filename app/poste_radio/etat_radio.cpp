#include "app/poste_radio/etat_radio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;

template <class T>
ordered_json ou_nul(const std::optional<T>& valeur) {
    return valeur ? ordered_json(*valeur) : ordered_json(nullptr);
}

ordered_json reel_ou_nul(const std::optional<float>& valeur) {
    return valeur && std::isfinite(*valeur) ? ordered_json(*valeur) : ordered_json(nullptr);
}

ordered_json position_ou_nul(const std::optional<std::array<double, 2>>& p) {
    if (!p) return nullptr;
    auto nombre = [](double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); };
    return ordered_json::array({nombre((*p)[0]), nombre((*p)[1])});
}

}  // namespace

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

ordered_json contact_en_json(const Contact& c) {
    ordered_json j;
    j["noeud"] = c.noeud;
    j["indicatif"] = c.indicatif;
    j["vu_le_ms"] = c.vu_le_ms;
    j["position"] = position_ou_nul(c.position);
    j["statut"] = ou_nul(c.statut);
    j["pelmun"] = c.pelmun;
    j["position_le_ms"] = ou_nul(c.position_le_ms);
    j["snr"] = reel_ou_nul(c.snr);
    j["batterie"] = ou_nul(c.batterie);
    j["secteur"] = c.secteur;
    j["batterie_le_ms"] = ou_nul(c.batterie_le_ms);
    return j;
}

ordered_json serialiser_message_radio(const MessageRadio& m) {
    ordered_json j;
    j["id"] = m.id;
    j["le_ms"] = m.le_ms;
    j["de"] = m.de;
    j["vers"] = m.vers;
    j["genre"] = m.genre;
    j["texte"] = m.texte;
    j["position"] = position_ou_nul(m.position);
    j["etat"] = m.etat;
    j["erreur"] = ou_nul(m.erreur);
    j["question"] = ou_nul(m.question);
    if (m.reponse) {
        ordered_json r;
        r["empreinte_index"] = m.reponse->empreinte_index;
        r["passages"] = m.reponse->passages;
        r["refus"] = m.reponse->refus;
        j["reponse"] = std::move(r);
    } else {
        j["reponse"] = nullptr;
    }
    j["snr"] = reel_ou_nul(m.snr);
    j["numero"] = ou_nul(m.numero);
    j["lu"] = m.lu;
    j["recu_par"] = m.recu_par;
    return j;
}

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
