/*
 * Adapts the station loop's interface to the functions that work on a LienWifi, converting the
 * link's types to the loop's own on the way out. The object owns the link and the duplicate table
 * for its whole life, so each call finds the state left by the one before: accuses_groupe_dus, for
 * example, works on the receipts that marquer_message_vu recorded.
 */
#include "radio/wifi/liaison_locale.h"

#include <algorithm>

namespace tarvik::radio::wifi {

namespace {

// Takes the list by value so that each message can be moved out; the order is kept.
std::vector<poste::ARemettre> a_remettre(std::vector<EnvoiSuivi> suivis) {
    std::vector<poste::ARemettre> sortie;
    for (EnvoiSuivi& s : suivis) sortie.push_back({s.destination, s.id, std::move(s.message)});
    return sortie;
}

}  // namespace

LiaisonWifiLocale::LiaisonWifiLocale(LienWifi lien, std::uint64_t graine) : lien_(std::move(lien)) {
    // Setting the lowest bit makes the state nonzero for every seed: 0 becomes 1 and 8 becomes 9.
    lien_.accuses_a_envoyer.alea = graine | 1;  // xorshift never leaves 0
}

std::vector<poste::ARemettre> LiaisonWifiLocale::ouvrir_wifi_local(std::uint64_t maintenant_ms,
                                                                   std::optional<std::uint32_t> noeud,
                                                                   std::string_view indicatif) {
    // The wifi:: prefix is needed here, because the bare name would find this member function
    // first.
    return a_remettre(wifi::ouvrir_wifi_local(lien_, maintenant_ms, noeud, indicatif));
}

bool LiaisonWifiLocale::envoyer_par_wifi(StatutPoste& statut, bool suivi, std::uint64_t id, std::uint32_t destination,
                                         const MessageAir& message, std::uint64_t maintenant_ms) {
    return wifi::envoyer_par_wifi(lien_, statut, suivi, id, destination, message, maintenant_ms);
}

poste::TourWifi LiaisonWifiLocale::traiter_wifi_local(StatutPoste& statut, std::optional<std::uint32_t> noeud,
                                                      std::uint64_t maintenant_ms) {
    ResultatTourWifi r = wifi::traiter_wifi_local(lien_, statut, noeud, maintenant_ms);
    poste::TourWifi tour;
    tour.change = r.change;
    // The id and destination travel with each message that Wi-Fi gave up on, so the radio can
    // carry it under the same record.
    for (EnvoiSuivi& s : r.pour_radio) tour.pour_radio.push_back({s.destination, s.id, std::move(s.message)});
    if (lien_.ouvert)
        for (const EvenementWifi& e : lien_.ouvert->evenements)
            if (const auto* m = std::get_if<MessageRecuWifi>(&e))
                tour.recus.push_back({m->de, m->vers, std::nullopt, true, m->message});
    return tour;
}

std::vector<MessageAir> LiaisonWifiLocale::accuses_groupe_dus(std::uint64_t maintenant_ms) {
    return poste::accuses_groupe_dus(lien_.accuses_a_envoyer, maintenant_ms);
}

bool LiaisonWifiLocale::actualiser_terminaux_poste(StatutPoste& statut, std::uint64_t maintenant_ms) {
    return actualiser_etat_wifi(lien_, statut, maintenant_ms);
}

bool LiaisonWifiLocale::message_deja_recu(const std::vector<MessageRadio>& messages, std::uint32_t de,
                                          const MessageAir& message, bool par_wifi, std::uint64_t maintenant_ms) {
    return poste::message_deja_recu(doublons_, messages, de, message, par_wifi, maintenant_ms);
}

void LiaisonWifiLocale::marquer_message_vu(std::uint32_t de, std::uint16_t numero, std::uint64_t maintenant_ms) {
    radio::marquer_message_vu(lien_.accuses_a_envoyer, de, numero, maintenant_ms);
}

// Gives false on a closed link, whose list of terminals is empty. The search needs that list in
// ascending order.
bool LiaisonWifiLocale::entendu_sur_wifi(std::uint32_t noeud, std::uint64_t maintenant_ms) const {
    const auto presents = terminaux_presents(lien_, maintenant_ms);
    return std::binary_search(presents.begin(), presents.end(), noeud);
}

}  // namespace tarvik::radio::wifi
