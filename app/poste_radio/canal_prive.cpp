/*
 * Keeps the household's private radio channel in step between groupe.json and memory, and compares
 * it with what the station status holds about the connected module. A channel comes from a link or
 * from a fresh key, and both roads end in memoriser_lien_canal, where the file and the held copy
 * change together. The view works on a copy from canal_courant, so no channel lock is held while
 * the JSON and the QR code are built. texte_preset is the single table of accepted presets, used
 * both to refuse a link and to turn a settings text back into a number.
 */
#include "app/poste_radio/canal_prive.h"

#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/etat_radio.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/qr_svg.h"
#include "moteur/commun/sha256.h"
#include "moteur/commun/texte.h"
#include "radio/poste/chargement_poste.h"
#include "radio/poste/reglage_module.h"

#include <system_error>

namespace tarvik::app {

namespace mt = radio::meshtastic;
using nlohmann::ordered_json;

namespace {

const char* nom_region(bool us) { return us ? "les États-Unis (915 MHz)" : "l'Europe (868 MHz)"; }

}  // namespace

// No lock is taken here: the state has just been made and nobody else can hold it yet.
std::shared_ptr<EtatCanalPrive> charger_etat_canal_prive(const fs::path& donnees) {
    auto etat = std::make_shared<EtatCanalPrive>();
    etat->chemin = donnees / "radio" / "groupe.json";
    etat->canal = radio::charger_lien_canal(etat->chemin);
    return etat;
}

void recharger_canal_prive(EtatCanalPrive& etat) {
    // Read without the lock; only the replacement takes it.
    auto canal = radio::charger_lien_canal(etat.chemin);
    std::lock_guard verrou(etat.verrou);
    // The old channel is replaced whole, even by none, so a file that no longer gives a channel
    // also empties the held one.
    etat.canal = std::move(canal);
}

std::optional<mt::CanalPrive> canal_courant(EtatCanalPrive& etat) {
    std::lock_guard verrou(etat.verrou);
    return etat.canal;
}

// Callers read none as "not offered": appliquer_lien_canal refuses the link,
// regler_prereglage_radio leaves the settings alone. A preset added here must also join the list
// in creer_canal_groupe.
std::optional<std::string> texte_preset(std::uint32_t preset) {
    switch (preset) {
        case mt::preset_long_fast: return "long-fast";
        case mt::preset_long_slow: return "long-slow";
        case mt::preset_medium_fast: return "medium-fast";
        default: return std::nullopt;
    }
}

std::string empreinte_cle(const radio::Octets& cle) {
    Sha256 sha;
    sha.ajouter(cle.data(), cle.size());
    const auto h = sha.terminer();
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string s;
    // Each byte gives two digits, high half first, with the dash before the third byte: 0A F3 5C
    // 91 becomes "0AF3-5C91".
    for (int i = 0; i < 4; ++i) {
        if (i == 2) s += '-';
        s += chiffres[h[i] >> 4];
        s += chiffres[h[i] & 15];
    }
    return s;
}

Erreur refus_bande_canal(bool canal_us, bool territoire_us) {
    return Erreur(std::string("Ce canal règle les modules pour ") + nom_region(canal_us) +
                  ", mais le territoire du foyer demande " + nom_region(territoire_us) +
                  " : un module ne doit émettre que dans la bande du pays où il se trouve. Créez un canal pour ce "
                  "territoire, ou changez de territoire dans Paramètres.");
}

// The checks run in order (link, preset, region) and storing comes last, so a throw from any of
// them leaves the file and the held channel as they were.
mt::CanalPrive appliquer_lien_canal(EtatCanalPrive& etat, std::string_view lien, RegionAttendue region) {
    mt::CanalPrive canal = mt::lire_lien_canal(lien);
    if (!texte_preset(canal.preset))
        throw Erreur("Ce lien utilise un préréglage radio que Tarvik ne propose pas : LongFast, LongSlow ou MediumFast.");
    // With `europe` expected the right side is false, so a channel with region_us true is refused;
    // with `libre` the channel's band is not looked at.
    if (region != RegionAttendue::libre && canal.region_us != (region == RegionAttendue::etats_unis))
        throw refus_bande_canal(canal.region_us, region == RegionAttendue::etats_unis);
    memoriser_lien_canal(etat, canal);
    return canal;
}

void memoriser_lien_canal(EtatCanalPrive& etat, const std::optional<mt::CanalPrive>& canal) {
    // The lock spans the file work too. Were it released between the file and the assignment, two
    // callers could leave one channel on disk and the other in memory.
    std::lock_guard verrou(etat.verrou);
    if (canal) {
        const std::string texte = ordered_json{{"lien", mt::ecrire_lien_canal(*canal)}}.dump();
        creer_dossiers_prives(etat.chemin.parent_path());
        chiffrement::ecrire_selon_dossier(
            etat.chemin, std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()));
    } else {
        std::error_code erreur;
        // With an error code, removing a file that does not exist reports no error, so forgetting
        // twice succeeds; only a real failure throws, before the held channel is cleared.
        fs::remove(etat.chemin, erreur);
        if (erreur) throw Erreur::systeme("suppression de " + etat.chemin.string(), erreur.value());
    }
    etat.canal = canal;
}

void regler_prereglage_radio(std::uint32_t preset, EtatParametres& parametres) {
    const auto texte = texte_preset(preset);
    if (!texte) return;
    Parametres p = parametres_courants(parametres);
    // An unchanged preset returns before saving, so importing the same link again does not rewrite
    // the settings.
    if (p.messagerie.prereglage == *texte) return;
    p.messagerie.prereglage = *texte;
    enregistrer_reglages(parametres, std::move(p));
}

mt::CanalPrive creer_canal_groupe(EtatCanalPrive& etat, EtatParametres& parametres, std::string_view nom,
                                  std::string_view prereglage, bool etats_unis) {
    radio::Octets cle(32);
    chiffrement::octets_aleatoires(cle);
    std::optional<std::uint32_t> preset;
    // Looks the text up backwards through texte_preset, so the names live in one place:
    // "medium-fast" matches the third candidate, and an unknown text leaves `preset` empty and is
    // refused below.
    for (const std::uint32_t p : {mt::preset_long_fast, mt::preset_long_slow, mt::preset_medium_fast})
        if (texte_preset(p) == prereglage) preset = p;
    if (!preset) throw Erreur("préréglage radio inconnu : " + extrait_pour_message(prereglage));
    mt::CanalPrive canal = mt::valider_canal(nom, cle, *preset);
    // The band is set before storing because the link written to groupe.json is built from this
    // channel.
    canal.region_us = etats_unis;
    memoriser_lien_canal(etat, canal);
    // The settings follow the channel once it is stored, so that the next connection, which reads
    // its preset from the settings, uses the one this channel was made with.
    regler_prereglage_radio(*preset, parametres);
    return canal;
}

std::string prefixe_lien_canal_regle(EtatParametres* parametres) {
    if (parametres) {
        std::string prefixe = parametres_courants(*parametres).messagerie.prefixe_lien_canal;
        if (!prefixe.empty()) return prefixe;
    }
    return std::string(mt::prefixe_lien_canal);
}

// The two states are read one after the other, each under its own lock, and the JSON is built from
// the copies. The channel half and the module half may therefore be a moment apart, but neither
// lock waits for the other.
ordered_json vue_canal_prive(EtatCanalPrive& canal_etat, EtatRadio& radio, std::string_view prefixe) {
    const std::optional<mt::CanalPrive> canal = canal_courant(canal_etat);
    struct Module {
        mt::ReglagesCanal canal;
        // None when what the module sent does not read: it has not said
        // whether it uses a preset.
        std::optional<radio::poste::ResumeLora> lora;
        radio::ModeLicencie licencie;
    };
    std::optional<Module> module;
    {
        std::lock_guard verrou(radio.verrou);
        const StatutPoste& s = radio.statut;
        // All three are needed: a connected station whose module has not yet sent its channel and
        // LoRa settings is shown as having no module.
        if (s.connecte && s.canal_module && s.config_lora_module) {
            std::optional<radio::poste::ResumeLora> lora;
            try {
                lora = radio::poste::lire_resume_lora(*s.config_lora_module);
            } catch (const Erreur&) {
                // left unknown
            }
            module = Module{*s.canal_module, lora, s.mode_licencie};
        }
    }
    ordered_json vue;
    vue["groupe"] = nullptr;
    if (canal) {
        const std::string lien = mt::ecrire_lien_canal(*canal, prefixe);
        ordered_json g;
        g["nom"] = canal->nom;
        g["prereglage"] = texte_preset(canal->preset).value_or("long-fast");
        g["empreinte"] = empreinte_cle(canal->cle);
        g["lien"] = lien;
        g["qr_svg"] = qr_svg(lien);
        g["region"] = canal->region_us ? "US" : "EU_868";
        vue["groupe"] = std::move(g);
    }
    // ordered_json keeps the order of first insertion, so this placeholder fixes the place of
    // `connecte` before `module`; the assignment at the end only changes its value.
    vue["connecte"] = false;
    vue["module"] = nullptr;
    if (module) {
        ordered_json m;
        m["nom"] = module->canal.nom;
        // A key of zero or one byte counts as public; a private one has at least two.
        m["public"] = module->canal.cle.size() < 2;
        // A module in licensed mode never conforms, even with the same name and key. Without a
        // household channel this is false, not null.
        m["canal_conforme"] = canal && module->licencie != ModeLicencie::oui && module->canal.nom == canal->nom &&
                              module->canal.cle == canal->cle;
        // Null means "cannot tell": both stay so without a household channel or when the module's
        // LoRa settings could not be read.
        m["preset_conforme"] = nullptr;
        m["region_conforme"] = nullptr;
        if (canal && module->lora) {
            const radio::poste::ResumeLora& lora = *module->lora;
            const bool region = lora.region == radio::poste::code_region(canal->region_us);
            // The preset conforms only if the region does too: the right modem preset on the other
            // band gives false for both fields.
            m["preset_conforme"] = lora.use_preset && lora.modem_preset == canal->preset && region;
            m["region_conforme"] = region;
        }
        // Three answers: null while the mode is unknown, otherwise true or false.
        m["mode_licencie"] = module->licencie == ModeLicencie::inconnu
                                 ? ordered_json(nullptr)
                                 : ordered_json(module->licencie == ModeLicencie::oui);
        vue["module"] = std::move(m);
    }
    vue["connecte"] = apercu_poste_radio(radio).connecte;
    return vue;
}

}  // namespace tarvik::app
