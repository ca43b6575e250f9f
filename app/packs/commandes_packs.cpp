// Commands of the data packs.
#include <mutex>

#include "app/carte/oubli_relief.h"
#include "app/commandes/toutes.h"
#include "app/packs/estimation.h"
#include "app/packs/etat_packs.h"
#include "app/packs/telechargement_pack.h"
#include "app/packs/vue_catalogue.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/territoire.h"

namespace tarvik::app {

// Connects the interface's four pack commands to the functions that do the work and hands their
// results back to the registry. The estimate and the download are asynchronous and gather the same
// two inputs first, the household's territory code and the pack-server address from the settings,
// so that equal settings lead both to the same server. The catalogue view and the stop request are
// synchronous. The commands share one EtatPacks, which is how a stop request reaches a download
// running in another call.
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

    registre.enregistrer("telecharger_pack", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const std::string territoire = code_territoire_foyer(*c.etat<foyer::EtatFoyer>("foyer"));
        const std::string adresse = parametres_courants(*c.etat<EtatParametres>("parametres")).packs.adresse;
        // A named local, so it is destroyed once telecharger_pack has returned or thrown, not
        // before the download starts.
        const OublierRelief oublier(c.etats);
        return ecrire_installation(
            telecharger_pack(*c.etat<EtatPacks>("packs"), id, adresse, territoire, services_telechargement(c.etats, c.pont)));
    });

    // Does not wait: the download sees the flag and stops on its own.
    registre.enregistrer("annuler_telechargement_pack", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // A download clears this flag as it starts, so a request made while none is running does
        // not stop the next one.
        c.etat<EtatPacks>("packs")->arret.store(true, std::memory_order_release);
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
