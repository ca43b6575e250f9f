/*
 * Stands in for a Wi-Fi link by leaving messages to the radio, or failing their tracked records
 * without a module, while receipts and duplicate checks still run on the object's own tables.
 */
#include "radio/poste/liaison_wifi.h"

#include <algorithm>

namespace tarvik::radio::poste {

LiaisonWifiNulle::LiaisonWifiNulle(bool avec_module, std::uint64_t graine) : avec_module_(avec_module) {
    // Setting the low bit turns a seed of 0 into 1 and 6 into 7.
    accuses_.alea = graine | 1;  // xorshift never leaves 0
}

bool LiaisonWifiNulle::envoyer_par_wifi(StatutPoste& statut, bool suivi, std::uint64_t id, std::uint32_t,
                                        const MessageAir&, std::uint64_t) {
    if (avec_module_) return true;
    if (!suivi) return false;
    const auto it = std::find_if(statut.messages.begin(), statut.messages.end(),
                                 [&](const MessageRadio& m) { return m.id == id; });
    // A record already read keeps its state, and an id absent from the list changes nothing; the
    // result is false either way, as no radio can take over.
    if (it != statut.messages.end() && it->etat != "lu") {
        it->etat = "non-emis";
        it->erreur = wifi_hors_service;
    }
    return false;
}

std::vector<MessageAir> LiaisonWifiNulle::accuses_groupe_dus(std::uint64_t maintenant_ms) {
    return poste::accuses_groupe_dus(accuses_, maintenant_ms);
}

bool LiaisonWifiNulle::message_deja_recu(const std::vector<MessageRadio>& messages, std::uint32_t de,
                                         const MessageAir& message, bool par_wifi, std::uint64_t maintenant_ms) {
    return poste::message_deja_recu(doublons_, messages, de, message, par_wifi, maintenant_ms);
}

void LiaisonWifiNulle::marquer_message_vu(std::uint32_t de, std::uint16_t numero, std::uint64_t maintenant_ms) {
    radio::marquer_message_vu(accuses_, de, numero, maintenant_ms);
}

}  // namespace tarvik::radio::poste
