#include "app/demarrage/lancer.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/demarrage/application.h"
#include "app/demarrage/instance.h"
#include "app/demarrage/racine.h"
#include "app/execution/journal_demarrage.h"
#include "app/plateforme/coquille.h"
#include "app/plateforme/contexte.h"
#include "app/plateforme/notifications_systeme.h"
#include "app/rapports/rapports.h"
#include "moteur/commun/processus.h"

namespace tarvik::app {

namespace {

[[noreturn]] void echec_demarrage(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (auto* client = client_rapports()) client->signaler_panique(message);
    std::_Exit(101);
}

// Another copy has the root: say so where a user started from a menu can
// see it too, and end without a window, a report or a file touched.
[[noreturn]] void refuser_second_demarrage(const Erreur& refus) {
    std::fprintf(stderr, "%s\n", refus.what());
    notifications_du_systeme()->afficher({"deja-ouvert", "Tarvik", refus.what(), "attention", "tarvik_operations", {}});
    std::_Exit(statut_deja_ouvert);
}

}  // namespace

void lancer_application(int argc, char** argv) {
    regler_allocateur_memoire();
    noter_demarrage("entree");
    const EntreesRacine entrees = EntreesRacine::du_processus();
    Emplacements emplacements = resoudre_emplacements(entrees);
    // Held until the process ends; exec (a restart into a new build) lets it go.
    std::shared_ptr<VerrouRacine> verrou;
    try {
        verrou = verrouiller_racine(emplacements.racine);
    } catch (const Erreur& refus) {
        refuser_second_demarrage(refus);
    }

    regler_serveur_llama(emplacements.racine);

    ReglagesRapports reglages;
    reglages.connexion = TARVIK_RAPPORTS_CONNEXION;
    reglages.dossier_personnel = entrees.home;
    demarrer_rapports(std::move(reglages));

    effacer_dossier_ouvertures(entrees.tmpdir);
    // Automatic updates only for a copy installed the usual way.
    const bool automatique = !entrees.pelmun_racine && !trouver_racine(entrees.executable) &&
                             !(entrees.arbre_construction && fs::is_directory(*entrees.arbre_construction / "donnees"));

    std::shared_ptr<Coquille> coquille;
    std::unique_ptr<Noyau> noyau;
    try {
        const std::string cle = nouvelle_cle_invocation();
        coquille = creer_coquille(cle);
        noyau = assembler_application(coquille, emplacements, cle);
    } catch (const std::exception& e) {
        echec_demarrage(std::string("démarrage de Tarvik: ") + e.what());
    }

    std::shared_ptr<ContexteApplication> contexte;
    try {
        executer_sur_grande_pile([&] { contexte = std::make_shared<ContexteApplication>(construire_contexte_application()); });
        noter_demarrage("contexte");
    } catch (const std::exception& e) {
        echec_demarrage(std::string("contexte de l'application : ") + e.what());
    }

    static std::atomic<bool> redemarrage{false};
    try {
        preparer_plugins(*noyau, *contexte, automatique, [c = std::weak_ptr<Coquille>(coquille)] {
            redemarrage = true;
            if (auto coquille = c.lock()) coquille->quitter(0);
        });
        coquille->construire(contexte);
    } catch (const std::exception& e) {
        echec_demarrage(std::string("démarrage de Tarvik: ") + e.what());
    }

    Noyau& n = *noyau;
    const int statut = coquille->executer(argc, argv, [&n](const EvenementExecution& e) { traiter_evenement(n, e); });
    if (redemarrage) {
        // The installed build replaced our file: start it in our place.
        if (entrees.executable) ::execv(entrees.executable->c_str(), argv);
        std::perror("redémarrage de Tarvik");
    }
    std::exit(statut);
}

}  // namespace tarvik::app
