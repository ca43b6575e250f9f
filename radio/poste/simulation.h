// A radio medium in memory, shared by the station's own node and a base
// that answers, so that texts, statuses, SOS, questions and receipts can
// go from end to end without hardware. The station loop drives the
// station's node as it drives a real module (ToRadio written, FromRadio
// read back); the base's node keeps its own queue, airtime and reassembly
// beside it. Everything runs on the loop's thread.
#pragma once

#include "moteur/commun/erreur.h"
#include "radio/file_envoi.h"
#include "radio/fragments.h"
#include "radio/messages.h"
#include "radio/meshtastic/client.h"
#include "radio/poste/boucle.h"
#include "radio/poste/fichiers_poste.h"
#include "radio/poste/reglage_module.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace tarvik::radio::poste {

inline constexpr float snr_simule = 6.5f;

// One radio part on its way to one node.
struct MorceauEnVol {
    Octets charge;
    std::optional<float> snr;
    std::uint32_t de = 0;
    std::uint32_t vers = noeud_tous;
};

// What a simulated module reports to its station.
struct RoutageSimule {
    std::uint32_t paquet = 0;
    std::uint32_t erreur = 0;  // 0 delivered, 5 nobody received it
    bool operator==(const RoutageSimule&) const = default;
};
struct CanalSimule {
    meshtastic::ReglagesCanal reglages;
    bool operator==(const CanalSimule&) const = default;
};
struct LoraSimulee {
    std::uint32_t preset = meshtastic::preset_long_fast;
    std::uint32_t region = meshtastic::region_eu_868;
    bool use_preset = true;
    bool operator==(const LoraSimulee&) const = default;
};
struct LicenceSimulee {
    bool licencie = false;
    bool operator==(const LicenceSimulee&) const = default;
};
struct MesuresSimulees {
    std::uint32_t noeud = 0;
    bool niveau_connu = false;
    std::uint8_t niveau = 0;  // 0 to 100
    bool secteur = false;
    std::optional<float> tension;  // volts
    std::uint32_t temps = 0;       // unix seconds, 0 when not given
    bool operator==(const MesuresSimulees&) const = default;
};
using EvenementSimule = std::variant<RoutageSimule, CanalSimule, LoraSimulee, LicenceSimulee, MesuresSimulees>;

// The medium: by node, the parts in flight towards it and the reports
// waiting for its station; and the nodes whose module is in licensed mode.
struct AirSimule {
    std::map<std::uint32_t, std::vector<MorceauEnVol>> receptions;
    std::map<std::uint32_t, std::vector<EvenementSimule>> rapports;
    std::set<std::uint32_t> licencies;
};

// One node's module on the medium.
struct ModuleSimule {
    AirSimule* air = nullptr;
    std::uint32_t noeud = 0;
    std::uint32_t compteur_paquets = 0;
};

// Gives the node empty lists unless it has them already.
ModuleSimule inscrire_noeud_simule(AirSimule& air, std::uint32_t noeud);

// A primary-channel report, then a LoRa one, for a registered node.
void deposer_reglages_simules(std::map<std::uint32_t, std::vector<EvenementSimule>>& rapports, std::uint32_t noeud,
                              const meshtastic::ReglagesCanal& canal, const LoraSimulee& lora);

// Throw erreur_mode_radioamateur for a licensed node; else the node reports
// its new settings.
void regler_lora_simule(ModuleSimule& module, std::uint32_t preset, bool us);
void regler_canal_simule(ModuleSimule& module, const ReglageModule& reglage);

// One part sent on the air with this packet id: a copy for the addressee
// (or every other node), and for a single addressee a routing result to
// the sender. Answers whether anybody got it.
bool diffuser_morceau(ModuleSimule& module, std::uint32_t destination, std::uint32_t paquet, const Octets& charge);

// A simulated node's own link state, for a node the loop does not drive.
struct LiaisonSimulee {
    ModuleSimule module;
    FileEnvoi file;
    BudgetAntenne budget;
    EtatReassemblage reassemblage;
    std::uint16_t compteur_morceaux = 0;
    std::uint32_t illisibles = 0;          // payloads that did not join or decode
    std::vector<EntreeEnvoi> refuses;      // ordinary entries refused in licensed mode
    ParametresLora lora;
    std::uint16_t compteur_textes = 0;     // the base's numbered texts
};

struct EnvoiSimule {
    EntreeEnvoi entree;
    std::vector<std::uint32_t> paquets;
};

// Sends what the queue and the airtime allow. An entry too long for the
// radio is dropped, so it cannot hold the queue until it expires.
std::vector<EnvoiSimule> emettre_simule(LiaisonSimulee& liaison, std::uint64_t maintenant_ms);
std::vector<MessageArrive> recevoir_simule(LiaisonSimulee& liaison, std::uint64_t maintenant_ms);

// The base queues its answer to one message it received.
void repondre_base_simulee(LiaisonSimulee& base, const MessageArrive& recu, std::uint64_t maintenant_ms);

// The station's node for a run starting at `maintenant_ms`: the time with
// its lowest bit set, low 32 bits; a reserved number takes the next odd one.
std::uint32_t noeud_station_simulee(std::int64_t maintenant_ms);

struct PlaceBase {
    double latitude = 0, longitude = 0;
    double eau_latitude = 0, eau_longitude = 0;  // its water point
};
// Where the base and its water point stand beside the station.
PlaceBase placer_base_simulee(const std::optional<PositionPoste>& station);

}  // namespace tarvik::radio::poste
