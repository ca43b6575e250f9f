// The station's half of the household Wi-Fi group link, as the station
// loop drives it turn by turn on its own thread: one interface, and the
// link that never opens (what a station has until the real one is given).
// The calls taking the status run under the status lock.
#pragma once

#include "radio/file_envoi.h"
#include "radio/messages.h"
#include "radio/poste/enregistrements.h"
#include "radio/poste/tenue_poste.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvik::radio::poste {

inline constexpr std::uint64_t duree_entendu_wifi_ms = 16'000;

// Why a tracked message of a station without a module cannot arrive.
inline constexpr const char* wifi_hors_service = "Wi-Fi local hors service, et pas de module radio";
inline constexpr const char* terminal_muet = "le terminal ne répond plus sur le Wi-Fi";

// A message the link hands back for the radio queue.
struct ARemettre {
    std::uint32_t destination = noeud_tous;
    std::optional<std::uint64_t> suivi;  // the tracked record's id
    MessageAir message;
};

// A message that arrived, by radio or over the Wi-Fi.
struct MessageArrive {
    std::uint32_t de = 0;
    std::uint32_t vers = noeud_tous;
    std::optional<float> snr;
    bool par_wifi = false;
    MessageAir message;
};

struct TourWifi {
    std::vector<MessageArrive> recus;
    bool change = false;  // the link's state shown to the user changed
    std::vector<ARemettre> pour_radio;
};

class LiaisonWifiPoste {
public:
    virtual ~LiaisonWifiPoste() = default;

    // Opens, re-keys or closes the link as its settings say.
    virtual std::vector<ARemettre> ouvrir_wifi_local(std::uint64_t maintenant_ms, std::optional<std::uint32_t> noeud,
                                                     std::string_view indicatif) = 0;
    // Delivers over the Wi-Fi where it can; true when the radio must carry
    // the message. A tracked record's state moves as the link decides.
    virtual bool envoyer_par_wifi(StatutPoste& statut, bool suivi, std::uint64_t id, std::uint32_t destination,
                                  const MessageAir& message, std::uint64_t maintenant_ms) = 0;
    // One turn of the link.
    virtual TourWifi traiter_wifi_local(StatutPoste& statut, std::optional<std::uint32_t> noeud,
                                        std::uint64_t maintenant_ms) = 0;
    // Group receipts that have fallen due, for the whole group.
    virtual std::vector<MessageAir> accuses_groupe_dus(std::uint64_t maintenant_ms) = 0;
    // Whether the list of household terminals seen changed.
    virtual bool actualiser_terminaux_poste(StatutPoste& statut, std::uint64_t maintenant_ms) = 0;
    virtual bool message_deja_recu(const std::vector<MessageRadio>& messages, std::uint32_t de,
                                   const MessageAir& message, bool par_wifi, std::uint64_t maintenant_ms) = 0;

    // A group text received: its number is owed a group receipt.
    virtual void marquer_message_vu(std::uint32_t de, std::uint16_t numero, std::uint64_t maintenant_ms) = 0;
    virtual bool ouverte() const = 0;
    // The node's device was heard on the link within duree_entendu_wifi_ms.
    virtual bool entendu_sur_wifi(std::uint32_t noeud, std::uint64_t maintenant_ms) const = 0;
};

// A link that never opens: every message goes to the radio when the station
// has a module; without one, a tracked message cannot leave.
class LiaisonWifiNulle : public LiaisonWifiPoste {
public:
    LiaisonWifiNulle(bool avec_module, std::uint64_t graine);

    std::vector<ARemettre> ouvrir_wifi_local(std::uint64_t, std::optional<std::uint32_t>, std::string_view) override {
        return {};
    }
    bool envoyer_par_wifi(StatutPoste& statut, bool suivi, std::uint64_t id, std::uint32_t destination,
                          const MessageAir& message, std::uint64_t maintenant_ms) override;
    TourWifi traiter_wifi_local(StatutPoste&, std::optional<std::uint32_t>, std::uint64_t) override { return {}; }
    std::vector<MessageAir> accuses_groupe_dus(std::uint64_t maintenant_ms) override;
    bool actualiser_terminaux_poste(StatutPoste&, std::uint64_t) override { return false; }
    bool message_deja_recu(const std::vector<MessageRadio>& messages, std::uint32_t de, const MessageAir& message,
                           bool par_wifi, std::uint64_t maintenant_ms) override;
    void marquer_message_vu(std::uint32_t de, std::uint16_t numero, std::uint64_t maintenant_ms) override;
    bool ouverte() const override { return false; }
    bool entendu_sur_wifi(std::uint32_t, std::uint64_t) const override { return false; }

protected:
    bool avec_module_;
    TableDoublons doublons_;
    AccusesEnAttente accuses_;
};

}  // namespace tarvik::radio::poste
