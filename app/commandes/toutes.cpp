#include "app/commandes/toutes.h"

namespace tarvik::app {

void enregistrer_toutes_les_commandes(RegistreCommandes& registre) {
    enregistrer_commandes_langue(registre);
    enregistrer_commandes_parametres(registre);
    enregistrer_commandes_statut(registre);
    enregistrer_commandes_assistant(registre);
    enregistrer_commandes_verrou(registre);
    enregistrer_commandes_coffre(registre);
    enregistrer_commandes_effacement(registre);
    enregistrer_commandes_sauvegarde(registre);
    enregistrer_commandes_packs(registre);
    enregistrer_commandes_mises_a_jour(registre);
    enregistrer_commandes_membres(registre);
    enregistrer_commandes_papiers(registre);
    enregistrer_commandes_habitations(registre);
    enregistrer_commandes_crise(registre);
    enregistrer_commandes_reactions(registre);
    enregistrer_commandes_sacs(registre);
    enregistrer_commandes_objets(registre);
    enregistrer_commandes_fiche_foyer(registre);
    enregistrer_commandes_inventaire(registre);
    enregistrer_commandes_cave(registre);
    enregistrer_commandes_stocks(registre);
    enregistrer_commandes_entretien(registre);
    enregistrer_commandes_revues(registre);
    enregistrer_commandes_carte(registre);
    enregistrer_commandes_carte_radio(registre);
    enregistrer_commandes_spots(registre);
    enregistrer_commandes_itineraires(registre);
    enregistrer_commandes_recherche_carte(registre);
    enregistrer_commandes_plan_familial(registre);
    enregistrer_commandes_plans_crise(registre);
    enregistrer_commandes_fiches_guide(registre);
    enregistrer_commandes_besoins(registre);
    enregistrer_commandes_analyse(registre);
    enregistrer_commandes_notifications(registre);
    enregistrer_commandes_ouvertures(registre);
    enregistrer_commandes_journal(registre);
    enregistrer_commandes_juridiction(registre);
    enregistrer_commandes_bibliotheque(registre);
    enregistrer_commandes_partage_catalogue(registre);
    enregistrer_commandes_support(registre);
    enregistrer_commandes_territoire(registre);
    enregistrer_commandes_calculs(registre);
    enregistrer_commandes_potager(registre);
    enregistrer_commandes_saisie_vocale(registre);
    enregistrer_commandes_redaction(registre);
    enregistrer_commandes_wikipedia(registre);
    enregistrer_commandes_article_wikipedia(registre);
    enregistrer_commandes_recherche_wikipedia(registre);
    enregistrer_commandes_carnet(registre);
    enregistrer_commandes_budget_radio(registre);
    enregistrer_commandes_appareils_lies(registre);
    enregistrer_commandes_canal_prive(registre);
    enregistrer_commandes_messages_radio(registre);
    enregistrer_commandes_poste_radio(registre);
    enregistrer_commandes_ports_series(registre);
    enregistrer_commandes_partage(registre);
    enregistrer_commandes_fichiers_partage(registre);
    enregistrer_commandes_bluetooth(registre);
    enregistrer_commandes_dictee(registre);
    enregistrer_commandes_voix(registre);
    enregistrer_commandes_ecoute(registre);
}

}  // namespace tarvik::app
