#include "radio/poste/instances_poste.h"

#include "moteur/commun/erreur.h"
#include "radio/poste/fichiers_poste.h"

#include <mutex>

namespace tarvik::radio::poste {

namespace {

// Writes go nowhere: the loop never hands a radio part to it, and the
// household Wi-Fi link carries every message.
class LienSansModule final : public LienModule {
public:
    void ecrire_vers_radio(std::span<const std::uint8_t>) override {}
};

class TransportSansModule final : public TransportPoste {
public:
    bool a_un_module() const override { return false; }
    LienModule& lien() override { return lien_; }
    std::vector<Octets> lire_depuis_radio() override { return {}; }
    void entretenir() override {}
    void appliquer_reglage(EtatReglageModule&, const ReglageModule& reglage, std::uint64_t) override {
        if (reglage.canal) throw Erreur("Ce moyen de transmission n'a pas de canal à régler.");
        throw Erreur("Ce moyen de transmission n'a pas de réglage radio.");
    }

private:
    LienSansModule lien_;
};

}  // namespace

void faire_tourner_poste_wifi(ContextePoste& contexte, RecepteurPoste& ordres) {
    // The group link is encrypted with the private channel's key: without
    // one there is nothing this station could send or read.
    const std::optional<ReglageModule> canal = contexte.canal_prive ? contexte.canal_prive() : std::nullopt;
    if (!canal || !canal->canal || canal->canal->cle.empty())
        throw Erreur("Le Wi-Fi local chiffre avec la clé du canal privé : créez ou rejoignez d'abord le canal du groupe.");
    {
        std::lock_guard garde(contexte.verrou);
        if (contexte.statut.noeud_identite == 0) contexte.statut.noeud_identite = lire_identite_poste(contexte.dossier_radio);
    }
    TransportSansModule transport;
    faire_tourner_poste(contexte, transport, ordres);
}

}  // namespace tarvik::radio::poste
