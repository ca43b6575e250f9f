// The dictation commands: start, finish (the text), cancel.
#include "app/commandes/toutes.h"
#include "app/parole/dictee.h"

namespace tarvik::app {

void enregistrer_commandes_dictee(RegistreCommandes& registre) {
    registre.enregistrer("commencer_dictee", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        demarrer_dictee(*c.etat<EtatDictee>("dictee"), c.etat<Audio>("audio"), c.pont);
        return Resultat(nlohmann::json(nullptr));
    });
    registre.enregistrer("terminer_dictee", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return Resultat(nlohmann::json(conclure_dictee(*c.etat<EtatDictee>("dictee"))));
    });
    registre.enregistrer("annuler_dictee", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        annuler_dictee(*c.etat<EtatDictee>("dictee"));
        return Resultat(nlohmann::json(nullptr));
    });
}

}  // namespace tarvik::app
