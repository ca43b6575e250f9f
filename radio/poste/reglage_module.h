// Putting the station's own module on the household's channel, preset and
// region: what the station knows of its module during one connection, the
// one write a module link offers, and the admin messages that configure it.
// Nothing here waits for the module's answer; everything runs on the
// station loop's thread.
#pragma once

#include "radio/meshtastic/client.h"
#include "radio/meshtastic/trames.h"
#include "moteur/commun/erreur.h"
#include "radio/poste/enregistrements.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace tarvik::radio::poste {

// The settings to apply: the channel when there is one, the modem preset
// (0, 1 or 4) and the region (true for the US 915 MHz band, else EU 868).
struct ReglageModule {
    std::optional<meshtastic::ReglagesCanal> canal;
    std::uint32_t preset = meshtastic::preset_long_fast;
    bool us = false;

    bool operator==(const ReglageModule&) const = default;
};

// What the station learnt of its module in this connection; dies with it.
struct EtatReglageModule {
    std::optional<std::uint32_t> noeud;  // own node, from my_info: the module has presented itself
    ModeLicencie licencie = ModeLicencie::inconnu;
    bool configuration_finie = false;
    std::optional<Octets> lora;         // the module's LoRaConfig, as received
    std::optional<Octets> cle_session;  // admin session passkey
    std::optional<ReglageModule> en_suspens;
    std::uint64_t en_suspens_depuis_ms = 0;
    std::uint32_t compteur_paquets = 0;  // the last packet id used
};

// The next packet id: 1, 2, … 0xFFFFFFFF, 1, …, never 0.
std::uint32_t prochain_id_paquet(EtatReglageModule& etat);

// One write towards the module: one whole ToRadio message. Throws Erreur
// with the link's own sentence.
class LienModule {
public:
    virtual ~LienModule() = default;
    virtual void ecrire_vers_radio(std::span<const std::uint8_t> message) = 0;
};

// Over a serial port: each message framed, the frame's own length limit.
class LienModuleSerie final : public LienModule {
public:
    explicit LienModuleSerie(meshtastic::FluxModule& flux) : flux_(flux) {}
    void ecrire_vers_radio(std::span<const std::uint8_t> message) override;

private:
    meshtastic::FluxModule& flux_;
};

// Over Bluetooth LE: the message is written whole to the ToRadio
// characteristic, at most 512 bytes, and a write marks the link as
// written since the last read, so the loop reads the answer.
class LienModuleBle final : public LienModule {
public:
    using Ecriture = std::function<void(std::span<const std::uint8_t>)>;
    explicit LienModuleBle(Ecriture ecrire) : ecrire_(std::move(ecrire)) {}
    void ecrire_vers_radio(std::span<const std::uint8_t> message) override;

    bool ecrit_depuis_lecture() const { return ecrit_; }
    void noter_lecture() { ecrit_ = false; }
    void noter_ecriture() { ecrit_ = true; }

private:
    Ecriture ecrire_;
    bool ecrit_ = false;
};

// use_preset, modem_preset and region of a LoRaConfig, 0 when absent, the
// last occurrence winning as protobuf reads it.
struct ResumeLora {
    bool use_preset = false;
    std::uint32_t modem_preset = 0;
    std::uint32_t region = 0;

    bool operator==(const ResumeLora&) const = default;
};
ResumeLora lire_resume_lora(std::span<const std::uint8_t> lora);  // throws the reading errors

// The refusal of a module in radio-amateur mode: its channels go out in
// the clear, so the private channel would protect nothing.
Erreur erreur_mode_radioamateur();

// "long-fast" 0, "long-slow" 1, "medium-fast" 4; anything else 0.
std::uint32_t numero_preset(std::string_view texte);
// The Meshtastic region code of the region flag: 1 (US) or 3 (EU 868).
constexpr std::uint32_t code_region(bool us) { return us ? meshtastic::region_us : meshtastic::region_eu_868; }

// An AdminMessage in a packet to that node on the admin port, asking for
// an answer and an acknowledgement, with the next packet id.
void envoyer_admin_module(LienModule& lien, EtatReglageModule& etat, std::uint32_t noeud,
                          std::span<const std::uint8_t> admin);

// Refused before my_info and in licensed mode (the settings are dropped);
// else the settings become the pending ones and go out at once when the
// passkey is known, or the passkey is asked for.
void appliquer_canal_au_module(LienModule& lien, EtatReglageModule& etat, const ReglageModule& reglage,
                               std::uint64_t maintenant_ms);

// Sends the pending settings, if any: set_channel, set_config unless the
// module already has them, then want_config_id. A failed set_channel
// stops there; nothing is undone.
void regler_module(LienModule& lien, EtatReglageModule& etat);

// A packet the module handed up: on the admin port from the own node, a
// passkey it carries replaces the known one and the pending settings go
// out at once (their failure is thrown). True when a passkey was taken.
bool recevoir_paquet_admin(LienModule& lien, EtatReglageModule& etat, const meshtastic::PaquetRadio& paquet);

// The module rebooted: the passkey is forgotten and the configuration is
// asked for again (a failed write is thrown).
void noter_redemarrage_module(LienModule& lien, EtatReglageModule& etat);

// Settings pending for 5 000 ms or more go out without a passkey; a
// failure is dropped.
void reessayer_reglage_module(LienModule& lien, EtatReglageModule& etat, std::uint64_t maintenant_ms);

// What the automatic configuration should apply: none (nothing to do),
// settings without channel (LoRa only), or channel and LoRa.
std::optional<ReglageModule> planifier_reglage_auto(const std::optional<ReglageModule>& canal_prive,
                                                    const std::optional<meshtastic::ReglagesCanal>& canal_module,
                                                    const std::optional<ResumeLora>& lora_module, bool us,
                                                    std::uint32_t preset);

// One try of the automatic configuration against the station status (its
// lock held by the caller), the plan handed to `appliquer` (which throws
// Erreur on a refusal). False while the module's licensed flag, primary
// channel or LoRa settings are still unknown; true once tried, the outcome
// written into the status: the last configuration time, or "Réglage
// automatique du module impossible : …" as its error.
bool tenter_reglage_auto(const std::function<void(const ReglageModule&)>& appliquer, StatutPoste& statut,
                         const std::optional<ReglageModule>& canal_prive, bool us, std::string_view preset,
                         std::uint64_t maintenant_ms);

}  // namespace tarvik::radio::poste
