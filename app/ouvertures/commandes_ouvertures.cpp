// Commands over the queue of files and links opened with the application:
// the interface takes the queue, reads a file it wants, then forgets it.
#include "app/commandes/toutes.h"
#include "app/ouvertures/ouvertures.h"

namespace tarvik::app {

void enregistrer_commandes_ouvertures(RegistreCommandes& registre) {
    registre.enregistrer("prendre_ouvertures", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return prendre_ouvertures(*c.etat<EtatOuvertures>("ouvertures"));
    });

    registre.enregistrer("lire_ouverture", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        return lire_ouverture(*c.etat<EtatOuvertures>("ouvertures"), id);
    });

    registre.enregistrer("oublier_ouverture", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        oublier_ouverture(*c.etat<EtatOuvertures>("ouvertures"), id);
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
