// The crisis commands of the household: the running operation (read, start
// or switch, end), the reflex sheet of a scenario and the supplies at the
// operation's consumption rhythm. Each holds the
// household lock for its database work and answers after releasing it.
#include <mutex>

#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/foyer/operation.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/notifications/bilan_ressources.h"
#include "moteur/preparation/reflexes.h"

namespace tarvik::app {

void enregistrer_commandes_crise(RegistreCommandes& registre) {
    registre.enregistrer("operation", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto foyer = c.etat<foyer::EtatFoyer>("foyer");
        std::optional<foyer::OperationEnCours> operation;
        {
            std::lock_guard verrou(foyer->verrou);
            exiger_foyer_ouvert(c, *foyer);
            operation = foyer::lire_operation_en_cours(foyer->connexion);
        }
        return foyer::serialiser_operation_en_cours(operation);
    });

    registre.enregistrer("demarrer_operation", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto scenario = c.arguments.requis<std::string>("scenario");
        const auto habitation_id = c.arguments.optionnel<std::int64_t>("habitationId");
        const auto foyer = c.etat<foyer::EtatFoyer>("foyer");
        std::lock_guard verrou(foyer->verrou);
        exiger_foyer_ouvert(c, *foyer);
        foyer::demarrer_operation(foyer->connexion, scenario, habitation_id);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("terminer_operation", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto foyer = c.etat<foyer::EtatFoyer>("foyer");
        std::lock_guard verrou(foyer->verrou);
        exiger_foyer_ouvert(c, *foyer);
        foyer::terminer_operation(foyer->connexion);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("reflexes", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto scenario = c.arguments.requis<std::string>("scenario");
        const auto habitation_id = c.arguments.optionnel<std::int64_t>("habitationId");
        const auto foyer = c.etat<foyer::EtatFoyer>("foyer");
        preparation::ConsignesScenario consignes;
        {
            std::lock_guard verrou(foyer->verrou);
            exiger_foyer_ouvert(c, *foyer);
            consignes = preparation::consignes_scenario(foyer->connexion, scenario, habitation_id);
        }
        return preparation::consignes_en_json(consignes);
    });

    registre.enregistrer("ressources", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto bilan = sous_verrou_foyer(
            c, [](base::Connexion& connexion) { return notifications::verifier_operation(connexion); });
        return notifications::bilan_ressources_en_json(bilan);
    });
}

}  // namespace tarvik::app
