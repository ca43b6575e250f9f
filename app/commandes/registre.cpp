#include "app/commandes/registre.h"

#include "app/commandes/langue.h"
#include "app/commandes/noms.h"
#include "app/execution/execution.h"

namespace tarvik::app {

namespace {

// Runs one handler and answers its call.
void executer(const Gestionnaire& gestionnaire, Appel& appel, const Etats& etats,
              const std::shared_ptr<PontInterface>& pont, Execution& execution) {
    try {
        const Arguments arguments(appel.corps, appel.nom);
        const ContexteCommande contexte{appel, arguments, etats, pont, execution};
        appel.reponse.reussir(gestionnaire(contexte));
    } catch (...) {
        appel.reponse.echouer(message_erreur(std::current_exception(), appel.nom));
    }
}

}  // namespace

void RegistreCommandes::enregistrer(std::string_view nom, Mode mode, Gestionnaire gestionnaire) {
    const auto connu = mode_connu(nom);
    if (!connu) throw Erreur("commande inconnue du programme : " + std::string(nom));
    if (*connu != (mode == Mode::asynchrone))
        throw Erreur("mode d'exécution inattendu pour la commande " + std::string(nom));
    if (!commandes_.emplace(std::string(nom), Commande{mode, std::move(gestionnaire)}).second)
        throw Erreur("commande enregistrée deux fois : " + std::string(nom));
}

bool RegistreCommandes::aiguiller_commande_app(Appel&& appel, const Etats& etats,
                                               const std::shared_ptr<PontInterface>& pont,
                                               Execution& execution) const {
    auto it = commandes_.find(appel.nom);
    if (it == commandes_.end()) return false;
    const Commande& commande = it->second;
    if (commande.mode == Mode::synchrone) {
        executer(commande.gestionnaire, appel, etats, pont, execution);
        return true;
    }
    // The task owns the call; the registry outlives every task (it lives in the core).
    auto tache = std::make_shared<Appel>(std::move(appel));
    execution.bloquant([&commande, tache, &etats, pont, &execution] {
        executer(commande.gestionnaire, *tache, etats, pont, execution);
    });
    return true;
}

}  // namespace tarvik::app
