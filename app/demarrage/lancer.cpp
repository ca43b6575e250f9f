#include "app/demarrage/lancer.h"

#include <cstdlib>

#include "app/demarrage/racine.h"
#include "app/plateforme/coquille.h"
#include "app/rapports/rapports.h"

namespace tarvik::app {

void lancer_application(int argc, char** argv) {
    const EntreesRacine entrees = EntreesRacine::du_processus();
    Emplacements emplacements = resoudre_emplacements(entrees);

    regler_serveur_llama(emplacements.racine);

    ReglagesRapports reglages;
    reglages.connexion = TARVIK_RAPPORTS_CONNEXION;
    reglages.dossier_personnel = entrees.home;
    demarrer_rapports(std::move(reglages));

    std::exit(executer_coquille(argc, argv, std::move(emplacements)));
}

}  // namespace tarvik::app
