// The dwelling analysis and the home page's general state: the map inputs
// are read before the household lock, which the preparation review then
// holds for its whole run.
#include "app/chemins/chemins.h"
#include "app/commandes/langue.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/preparation/aleas_us.h"
#include "moteur/preparation/etat_general.h"
#include "moteur/preparation/inondation.h"
#include "moteur/preparation/revue.h"
#include "moteur/preparation/sites_risques.h"

namespace tarvik::app {

void enregistrer_commandes_analyse(RegistreCommandes& registre) {
    registre.enregistrer("analyser_habitation", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("habitationId");
        const auto chemins = c.etat<Chemins>("chemins");
        const auto sites = preparation::charger_couche_risques(chemins->donnees);
        const auto inondation = preparation::recherche_inondation(chemins->donnees);
        const auto aleas_us = preparation::ouvrir_aleas_us(chemins->donnees);
        const auto objets = c.etats.chercher<foyer::ServicesObjetsLieu>();
        const auto bilan = sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return preparation::verifier_preparation(connexion, id, sites, inondation, aleas_us, objets.get());
        });
        return preparation::bilan_preparation_json(bilan, langue_interface());
    });

    registre.enregistrer("etat_general", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto chemins = c.etat<Chemins>("chemins");
        c.etat<foyer::EtatFoyer>("foyer");  // a missing state ends the command before any work
        const auto sites = preparation::charger_couche_risques(chemins->donnees);
        const auto inondation = preparation::recherche_inondation(chemins->donnees);
        const auto aleas_us = preparation::ouvrir_aleas_us(chemins->donnees);
        const auto objets = c.etats.chercher<foyer::ServicesObjetsLieu>();
        const auto etat = sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return preparation::calculer_etat_general(connexion, sites, inondation, aleas_us, objets.get());
        });
        return preparation::etat_general_json(etat);
    });
}

}  // namespace tarvik::app
