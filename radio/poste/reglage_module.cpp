/*
 * Turns wanted channel, preset and region settings into admin packets for the attached module, and
 * decides whether the automatic configuration has anything to apply. Settings wait in
 * etat.en_suspens and leave through regler_module: at once when a passkey is known, on the packet
 * that brings one, or without one when the wait runs out. Packet ids come from one counter in the
 * same state, whatever the kind of message. The automatic path only reads the station status,
 * makes a plan and hands it to the caller's function.
 */
#include "radio/poste/reglage_module.h"

#include "moteur/commun/erreur.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tarvik::radio::poste {

namespace mt = meshtastic;

namespace {

constexpr std::uint32_t priorite_fiable = 70;
constexpr std::uint64_t delai_sans_cle_ms = 5'000;

const char* const pas_presente = "Le module ne s'est pas encore présenté : réessayez dans quelques secondes.";
const char* const texte_mode_radioamateur =
    "Le module est en mode radioamateur (« Licensed » dans Meshtastic) : il émet tous ses canaux en clair, "
    "comme l'exige la réglementation radioamateur, et le canal privé ne protégerait plus les messages du "
    "groupe. Désactivez ce mode dans l'application Meshtastic, puis réessayez.";

void demander_configuration(LienModule& lien, EtatReglageModule& etat) {
    lien.ecrire_vers_radio(mt::demander_config_module(prochain_id_paquet(etat)));
}

// True when the module already runs the wanted preset and region by preset.
bool lora_deja_reglee(const std::optional<Octets>& lora, std::uint32_t preset, bool us) {
    // Unknown settings count as different, so the LoRa configuration is sent rather than assumed.
    if (!lora) return false;
    try {
        const ResumeLora r = lire_resume_lora(*lora);
        // The preset number alone proves nothing: with use_preset off, the module runs on its
        // manual radio values even if modem_preset matches.
        return r.use_preset && r.modem_preset == preset && r.region == code_region(us);
    } catch (const Erreur&) {
        return false;  // unreadable: send the settings
    }
}

}  // namespace

Erreur erreur_mode_radioamateur() { return Erreur(texte_mode_radioamateur); }

std::uint32_t prochain_id_paquet(EtatReglageModule& etat) {
    const std::uint32_t c = etat.compteur_paquets;
    // Adding 1 to 0xFFFFFFFF would wrap to 0, the value of a counter not used yet; 41 gives 42,
    // 0xFFFFFFFF gives 1.
    etat.compteur_paquets = (c == 0 || c == 0xFFFFFFFF) ? 1 : c + 1;
    return etat.compteur_paquets;
}

void LienModuleSerie::ecrire_vers_radio(std::span<const std::uint8_t> message) {
    mt::ecrire_trame_module(flux_, message);
}

void LienModuleBle::ecrire_vers_radio(std::span<const std::uint8_t> message) {
    if (message.size() > mt::longueur_trame_max)
        throw Erreur("message de " + std::to_string(message.size()) + " octets, trop long pour le module");
    ecrire_(message);
    // Set after the write has returned, so a write that throws leaves the flag as it was.
    ecrit_ = true;
}

ResumeLora lire_resume_lora(std::span<const std::uint8_t> lora) {
    ResumeLora r;
    mt::LecteurProto l{lora};
    while (const auto c = mt::lire_champ_proto(l)) {
        // A field with a known number but another wire type is skipped and leaves the default, or
        // the earlier value, in place.
        if (c->type != mt::TypeFil::varint) continue;
        if (c->numero == 1) r.use_preset = c->valeur != 0;
        else if (c->numero == 2) r.modem_preset = static_cast<std::uint32_t>(c->valeur);
        else if (c->numero == 7) r.region = static_cast<std::uint32_t>(c->valeur);
    }
    return r;
}

std::uint32_t numero_preset(std::string_view texte) {
    if (texte == "long-slow") return mt::preset_long_slow;
    if (texte == "medium-fast") return mt::preset_medium_fast;
    return mt::preset_long_fast;
}

void envoyer_admin_module(LienModule& lien, EtatReglageModule& etat, std::uint32_t noeud,
                          std::span<const std::uint8_t> admin) {
    mt::PaquetRadio p;
    p.to = noeud;
    p.id = prochain_id_paquet(etat);
    p.portnum = mt::port_admin;
    p.payload.assign(admin.begin(), admin.end());
    p.want_response = true;
    p.want_ack = true;
    p.priority = priorite_fiable;
    lien.ecrire_vers_radio(mt::encoder_vers_radio(p));
}

void appliquer_canal_au_module(LienModule& lien, EtatReglageModule& etat, const ReglageModule& reglage,
                               std::uint64_t maintenant_ms) {
    // Both refusals come before en_suspens is touched: settings already pending survive a refused
    // call.
    if (!etat.noeud) throw Erreur(pas_presente);
    if (etat.licencie == ModeLicencie::oui) throw erreur_mode_radioamateur();
    // Newer settings replace those still waiting, and the 5 000 ms delay starts again from this
    // call.
    etat.en_suspens = reglage;
    etat.en_suspens_depuis_ms = maintenant_ms;
    if (etat.cle_session) {
        regler_module(lien, etat);
        return;
    }
    // The settings stay pending even when this write fails: the retry sends them.
    envoyer_admin_module(lien, etat, *etat.noeud, mt::demander_cle_session());
}

void regler_module(LienModule& lien, EtatReglageModule& etat) {
    // The settings are taken out before any write. If a write throws, they are gone and the retry
    // has nothing left to send twice.
    std::optional<ReglageModule> reglage = std::exchange(etat.en_suspens, std::nullopt);
    if (!reglage || !etat.noeud || etat.licencie == ModeLicencie::oui) return;
    // Empty when the wait ran out before the module gave a passkey.
    const Octets cle = etat.cle_session.value_or(Octets{});
    if (reglage->canal) envoyer_admin_module(lien, etat, *etat.noeud, mt::encoder_reglage_canal(*reglage->canal, cle));
    if (!lora_deja_reglee(etat.lora, reglage->preset, reglage->us))
        envoyer_admin_module(lien, etat, *etat.noeud,
                             mt::encoder_config_lora(etat.lora, reglage->preset, reglage->us, cle));
    demander_configuration(lien, etat);
}

bool recevoir_paquet_admin(LienModule& lien, EtatReglageModule& etat, const mt::PaquetRadio& paquet) {
    // The sender must be the station's own module: an admin packet from another node must not
    // replace the passkey.
    if (paquet.portnum != mt::port_admin || !etat.noeud || paquet.from != *etat.noeud) return false;
    std::optional<Octets> cle;
    try {
        cle = mt::extraire_cle_session(paquet.payload);
    } catch (const Erreur&) {
        return false;
    }
    if (!cle) return false;
    // Stored before regler_module, which reads it from the state; it also stays known if that send
    // throws.
    etat.cle_session = std::move(cle);
    regler_module(lien, etat);
    return true;
}

void noter_redemarrage_module(LienModule& lien, EtatReglageModule& etat) {
    // Forgotten before the write, so a failed request cannot leave the old passkey in use. Pending
    // settings are kept.
    etat.cle_session.reset();
    demander_configuration(lien, etat);
}

void reessayer_reglage_module(LienModule& lien, EtatReglageModule& etat, std::uint64_t maintenant_ms) {
    // Settings pending since 10 000 stay put at 14 999 and go out at 15 000.
    if (!etat.en_suspens || maintenant_ms < etat.en_suspens_depuis_ms + delai_sans_cle_ms) return;
    try {
        regler_module(lien, etat);
    } catch (const Erreur&) {
        // dropped: the settings were taken out, the user may apply again
    }
}

std::optional<ReglageModule> planifier_reglage_auto(const std::optional<ReglageModule>& canal_prive,
                                                    const std::optional<mt::ReglagesCanal>& canal_module,
                                                    const std::optional<ResumeLora>& lora_module, bool us,
                                                    std::uint32_t preset) {
    // A private channel made for the other region is ignored here, and the plan can then be LoRa
    // only.
    if (canal_prive && canal_prive->canal && canal_prive->us == us) {
        const mt::ReglagesCanal& voulu = *canal_prive->canal;
        // Without a match, the key length decides: two bytes or more count as the module's own
        // key, while a single byte is Meshtastic's short form for a well-known key and may be
        // replaced.
        const bool meme_canal = canal_module && *canal_module == voulu;
        // A module already on another channel with a key of its own is left alone.
        if (!meme_canal && canal_module && canal_module->cle.size() > 1) return std::nullopt;
        if (meme_canal && lora_module && lora_module->use_preset && lora_module->modem_preset == canal_prive->preset &&
            lora_module->region == code_region(us))
            return std::nullopt;
        // Uses the preset stored with the private channel, not the preset argument, which serves
        // the LoRa-only plan.
        return ReglageModule{voulu, canal_prive->preset, us};
    }
    // A module whose region is set keeps its LoRa settings.
    if (lora_module && lora_module->region != 0) return std::nullopt;
    return ReglageModule{std::nullopt, preset, us};
}

bool tenter_reglage_auto(const std::function<void(const ReglageModule&)>& appliquer, StatutPoste& statut,
                         const std::optional<ReglageModule>& canal_prive, bool us, std::string_view preset,
                         std::uint64_t maintenant_ms) {
    // A licensed module gives false just as an unknown one does, and the status is left untouched.
    if (statut.mode_licencie != ModeLicencie::non || !statut.canal_module || !statut.config_lora_module) return false;
    std::optional<ResumeLora> lora;
    try {
        lora = lire_resume_lora(*statut.config_lora_module);
    } catch (const Erreur&) {
        // unreadable LoRa settings plan as unknown ones
    }
    const auto plan = planifier_reglage_auto(canal_prive, statut.canal_module, lora, us, numero_preset(preset));
    // Nothing to apply still counts as tried; neither the time nor the error changes.
    if (!plan) return true;
    try {
        appliquer(*plan);
        statut.derniere_configuration_ms = maintenant_ms;
    } catch (const Erreur& e) {
        statut.erreur = std::string("Réglage automatique du module impossible : ") + e.what();
    }
    return true;
}

}  // namespace tarvik::radio::poste
