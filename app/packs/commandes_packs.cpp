// Commands of the data packs.
#include <mutex>

#include "app/commandes/toutes.h"
#include "app/packs/estimation.h"
#include "app/packs/etat_packs.h"
#include "app/packs/vue_catalogue.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/territoire.h"

namespace tarvik::app {

namespace {

// The household's territory code; "fr" when the setting is absent, unknown
// or unreadable (the in-memory stand-in included: it holds no setting).
std::string code_territoire_foyer(foyer::EtatFoyer& etat) {
    try {
        std::lock_guard garde(etat.verrou);
        return foyer::code_territoire(foyer::territoire_du_foyer(etat.connexion));
    } catch (const std::exception&) {
        return "fr";
    }
}

}  // namespace

void enregistrer_commandes_packs(RegistreCommandes& registre) {
    registre.enregistrer("catalogue_packs", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto packs = c.etat<EtatPacks>("packs");
        const auto foyer = c.etat<foyer::EtatFoyer>("foyer");
        return vue_catalogue(*packs, code_territoire_foyer(*foyer));
    });

    registre.enregistrer("estimer_telechargement_pack", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const std::string territoire = code_territoire_foyer(*c.etat<foyer::EtatFoyer>("foyer"));
        const std::string adresse = parametres_courants(*c.etat<EtatParametres>("parametres")).packs.adresse;
        return estimation_en_json(estimer_telechargement_pack(*c.etat<EtatPacks>("packs"), id, adresse, territoire));
    });

    // Does not wait: the download sees the flag and stops on its own.
    registre.enregistrer("annuler_telechargement_pack", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        c.etat<EtatPacks>("packs")->arret.store(true, std::memory_order_release);
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
