#include "app/poste_radio/appliquer_canal.h"

#include <future>
#include <memory>
#include <optional>

#include "moteur/commun/erreur.h"
#include "radio/poste/ordres.h"
#include "radio/poste/reglage_module.h"

namespace tarvik::app {

namespace mt = radio::meshtastic;
namespace rp = radio::poste;

const char* const poste_ne_repond_plus = "Le poste radio ne répond plus.";

namespace {

// The answer is looked at this often, so that an injected clock that
// jumps is noticed without a real 5 s wait.
constexpr std::chrono::milliseconds tranche_attente{20};

}  // namespace

void appliquer_canal_prive(EtatCanalPrive& etat_canal, const std::function<bool()>& territoire_us, EtatRadio& radio,
                           const MontreMonotone& montre) {
    const std::optional<mt::CanalPrive> canal = canal_courant(etat_canal);
    if (!canal) throw Erreur("Créez ou rejoignez d'abord un canal privé.");
    const bool us = territoire_us();
    if (canal->region_us != us) throw refus_bande_canal(canal->region_us, us);
    {
        std::lock_guard verrou(radio.verrou);
        if (radio.statut.mode_licencie == ModeLicencie::oui) throw rp::erreur_mode_radioamateur();
    }

    auto reponse = std::make_shared<std::promise<void>>();
    std::future<void> attente = reponse->get_future();
    rp::Reconfigurer ordre{rp::ReglageModule{mt::ReglagesCanal{canal->nom, canal->cle}, canal->preset, canal->region_us},
                           std::move(reponse)};
    {
        std::lock_guard slot(radio.verrou_poste);
        if (!radio.poste || *radio.poste->fini) throw Erreur("Connectez d'abord le poste radio.");
        if (!radio.poste->ordres.envoyer(std::move(ordre))) throw Erreur(poste_ne_repond_plus);
    }

    const auto limite = montre() + delai_reponse_poste;
    while (attente.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const auto reste = limite - montre();
        if (reste <= std::chrono::steady_clock::duration::zero()) throw Erreur(poste_ne_repond_plus);
        attente.wait_for(std::min<std::chrono::steady_clock::duration>(reste, tranche_attente));
    }
    try {
        attente.get();  // the station's refusal comes out here as its Erreur
    } catch (const std::future_error&) {
        // the station let the reply go without a word
        throw Erreur(poste_ne_repond_plus);
    }
}

}  // namespace tarvik::app
