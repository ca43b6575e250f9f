#include "app/demarrage/lancer.h"

#include <cstdlib>

#include "app/demarrage/racine.h"
#include "app/plateforme/coquille.h"
#include "app/rapports/rapports.h"
#include "moteur/commun/processus.h"

namespace tarvik::app {

void lancer_application(int argc, char** argv) {
    const EntreesRacine entrees = EntreesRacine::du_processus();
    Emplacements emplacements = resoudre_emplacements(entrees);

    // Set before any thread exists, so the environment write is safe.
    if (!std::getenv("PELMUN_LLAMA_SERVER")) {
        if (auto serveur = chemin_outil(emplacements.racine, "llama/llama-server"))
            ::setenv("PELMUN_LLAMA_SERVER", serveur->c_str(), 1);
    }

    ReglagesRapports reglages;
    reglages.connexion = TARVIK_RAPPORTS_CONNEXION;
    reglages.dossier_personnel = entrees.home;
    demarrer_rapports(std::move(reglages));

    std::exit(executer_coquille(argc, argv, std::move(emplacements)));
}

}  // namespace tarvik::app
