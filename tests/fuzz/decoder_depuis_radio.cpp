// FromRadio bytes as a module sends them: a refusal in one line, or one
// decoded form; a packet, written again by our encoder, reads back the same.
// The module configuration reads the LoRa settings and admin answers of it.
#include "radio/meshtastic/client.h"
#include "radio/poste/reglage_module.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::radio::meshtastic;
    DepuisRadio lu;
    try {
        lu = decoder_depuis_radio(fuzz::octets(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    if (const auto* info = std::get_if<InfoNoeud>(&lu)) {
        if (info->batterie && info->batterie->niveau && *info->batterie->niveau > 100) fuzz::defaut("niveau au-delà de 100");
        if (info->position && info->position->latitude_i == 0 && info->position->longitude_i == 0)
            fuzz::defaut("position (0, 0) admise");
    }
    if (const auto* lora = std::get_if<ConfigLora>(&lu)) {
        try {
            radio::poste::lire_resume_lora(lora->lora);
        } catch (const Erreur& e) {
            fuzz::verifier_refus(e);
        }
    }
    auto* paquet = std::get_if<PaquetRadio>(&lu);
    if (!paquet) return 0;
    struct LienMuet final : radio::poste::LienModule {
        void ecrire_vers_radio(std::span<const std::uint8_t>) override {}
    } lien;
    radio::poste::EtatReglageModule etat;
    etat.noeud = paquet->from;
    etat.en_suspens = radio::poste::ReglageModule{};
    if (radio::poste::recevoir_paquet_admin(lien, etat, *paquet) && (!etat.cle_session || etat.en_suspens))
        fuzz::defaut("clé de session prise sans que le réglage parte");
    paquet->rx_snr.reset();
    paquet->rx_rssi.reset();
    // ToRadio carries the packet in field 1, FromRadio in field 2.
    const radio::Octets vers = encoder_vers_radio(*paquet);
    LecteurProto lecteur{vers};
    radio::Octets depuis;
    try {
        const auto champ = lire_champ_proto(lecteur);
        if (!champ || champ->numero != 1) fuzz::defaut("ToRadio sans paquet");
        ecrire_champ_proto(depuis, 2, champ->octets);
        const DepuisRadio relu = decoder_depuis_radio(depuis);
        const auto* p = std::get_if<PaquetRadio>(&relu);
        if (!p || !(*p == *paquet)) fuzz::defaut("un paquet réécrit se relit autrement");
    } catch (const Erreur&) {
        fuzz::defaut("un paquet écrit par l'encodeur est refusé");
    }
    return 0;
}
