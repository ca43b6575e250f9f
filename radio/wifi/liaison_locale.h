// The Wi-Fi group link behind the station loop's seam: the loop's calls
// each turn, on the link of lien_wifi.h.
#pragma once

#include "radio/poste/liaison_wifi.h"
#include "radio/wifi/lien_wifi.h"

namespace tarvik::radio::wifi {

class LiaisonWifiLocale : public poste::LiaisonWifiPoste {
public:
    // `lien` comes configured (key source, switch, addressing); the seed
    // starts the receipts' jitter.
    LiaisonWifiLocale(LienWifi lien, std::uint64_t graine);

    LienWifi& lien() { return lien_; }

    std::vector<poste::ARemettre> ouvrir_wifi_local(std::uint64_t maintenant_ms, std::optional<std::uint32_t> noeud,
                                                    std::string_view indicatif) override;
    bool envoyer_par_wifi(StatutPoste& statut, bool suivi, std::uint64_t id, std::uint32_t destination,
                          const MessageAir& message, std::uint64_t maintenant_ms) override;
    // The turn's received messages go to the loop; its other events stay
    // queued in the link until the next turn.
    poste::TourWifi traiter_wifi_local(StatutPoste& statut, std::optional<std::uint32_t> noeud,
                                       std::uint64_t maintenant_ms) override;
    std::vector<MessageAir> accuses_groupe_dus(std::uint64_t maintenant_ms) override;
    bool actualiser_terminaux_poste(StatutPoste& statut, std::uint64_t maintenant_ms) override;
    bool message_deja_recu(const std::vector<MessageRadio>& messages, std::uint32_t de, const MessageAir& message,
                           bool par_wifi, std::uint64_t maintenant_ms) override;
    void marquer_message_vu(std::uint32_t de, std::uint16_t numero, std::uint64_t maintenant_ms) override;
    bool ouverte() const override { return lien_.ouvert.has_value(); }
    bool entendu_sur_wifi(std::uint32_t noeud, std::uint64_t maintenant_ms) const override;

private:
    LienWifi lien_;
    poste::TableDoublons doublons_;
};

}  // namespace tarvik::radio::wifi
