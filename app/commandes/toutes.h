// Registers every command of the program: one call per subsystem, each
// defined beside that subsystem's code.
#pragma once

#include "app/commandes/registre.h"

namespace tarvik::app {

void enregistrer_toutes_les_commandes(RegistreCommandes& registre);

// One per subsystem, in the order of the subsystems.
void enregistrer_commandes_langue(RegistreCommandes& registre);
void enregistrer_commandes_parametres(RegistreCommandes& registre);
void enregistrer_commandes_statut(RegistreCommandes& registre);
void enregistrer_commandes_assistant(RegistreCommandes& registre);
void enregistrer_commandes_verrou(RegistreCommandes& registre);
void enregistrer_commandes_coffre(RegistreCommandes& registre);
void enregistrer_commandes_effacement(RegistreCommandes& registre);
void enregistrer_commandes_sauvegarde(RegistreCommandes& registre);
void enregistrer_commandes_packs(RegistreCommandes& registre);
void enregistrer_commandes_mises_a_jour(RegistreCommandes& registre);
void enregistrer_commandes_membres(RegistreCommandes& registre);
void enregistrer_commandes_papiers(RegistreCommandes& registre);
void enregistrer_commandes_habitations(RegistreCommandes& registre);
void enregistrer_commandes_crise(RegistreCommandes& registre);
void enregistrer_commandes_reactions(RegistreCommandes& registre);
void enregistrer_commandes_sacs(RegistreCommandes& registre);
void enregistrer_commandes_objets(RegistreCommandes& registre);
void enregistrer_commandes_fiche_foyer(RegistreCommandes& registre);
void enregistrer_commandes_inventaire(RegistreCommandes& registre);
void enregistrer_commandes_cave(RegistreCommandes& registre);
void enregistrer_commandes_stocks(RegistreCommandes& registre);
void enregistrer_commandes_entretien(RegistreCommandes& registre);
void enregistrer_commandes_revues(RegistreCommandes& registre);
void enregistrer_commandes_carte(RegistreCommandes& registre);
void enregistrer_commandes_carte_radio(RegistreCommandes& registre);
void enregistrer_commandes_spots(RegistreCommandes& registre);
void enregistrer_commandes_itineraires(RegistreCommandes& registre);
void enregistrer_commandes_recherche_carte(RegistreCommandes& registre);
void enregistrer_commandes_plan_familial(RegistreCommandes& registre);
void enregistrer_commandes_plans_crise(RegistreCommandes& registre);
void enregistrer_commandes_fiches_guide(RegistreCommandes& registre);
void enregistrer_commandes_besoins(RegistreCommandes& registre);
void enregistrer_commandes_analyse(RegistreCommandes& registre);
void enregistrer_commandes_notifications(RegistreCommandes& registre);
void enregistrer_commandes_ouvertures(RegistreCommandes& registre);
void enregistrer_commandes_journal(RegistreCommandes& registre);
void enregistrer_commandes_juridiction(RegistreCommandes& registre);
void enregistrer_commandes_bibliotheque(RegistreCommandes& registre);
void enregistrer_commandes_partage_catalogue(RegistreCommandes& registre);
void enregistrer_commandes_support(RegistreCommandes& registre);
void enregistrer_commandes_territoire(RegistreCommandes& registre);
void enregistrer_commandes_calculs(RegistreCommandes& registre);
void enregistrer_commandes_potager(RegistreCommandes& registre);
void enregistrer_commandes_saisie_vocale(RegistreCommandes& registre);
void enregistrer_commandes_redaction(RegistreCommandes& registre);
void enregistrer_commandes_wikipedia(RegistreCommandes& registre);
void enregistrer_commandes_article_wikipedia(RegistreCommandes& registre);
void enregistrer_commandes_recherche_wikipedia(RegistreCommandes& registre);
void enregistrer_commandes_carnet(RegistreCommandes& registre);
void enregistrer_commandes_budget_radio(RegistreCommandes& registre);
void enregistrer_commandes_appareils_lies(RegistreCommandes& registre);
void enregistrer_commandes_canal_prive(RegistreCommandes& registre);
void enregistrer_commandes_messages_radio(RegistreCommandes& registre);
void enregistrer_commandes_poste_radio(RegistreCommandes& registre);
void enregistrer_commandes_ports_series(RegistreCommandes& registre);
void enregistrer_commandes_partage(RegistreCommandes& registre);
void enregistrer_commandes_fichiers_partage(RegistreCommandes& registre);
void enregistrer_commandes_bluetooth(RegistreCommandes& registre);
void enregistrer_commandes_dictee(RegistreCommandes& registre);
void enregistrer_commandes_voix(RegistreCommandes& registre);
void enregistrer_commandes_ecoute(RegistreCommandes& registre);

}  // namespace tarvik::app
