// One device-plugin call as a task of its own: the arguments are read
// first, inside the task, and the answer is the work's value or its
// failure's sentence. The handler that starts it returns at once.
#pragma once

#include <functional>
#include <memory>

#include "app/commandes/appel.h"
#include "app/commandes/arguments.h"
#include "app/commandes/langue.h"
#include "app/execution/execution.h"
#include "app/noyau/noyau.h"

namespace tarvik::app {

using TravailPlugin = std::function<Resultat(const Arguments& arguments, const std::string& vue)>;

// `bloquant`: the work waits (on the desktop, on a child process or on the
// window) and goes to the blocking pool instead of the runtime.
inline void repondre_en_tache(Execution& execution, Appel&& appel, bool bloquant, TravailPlugin travail) {
    auto tache = std::make_shared<Appel>(std::move(appel));
    auto corps = [tache, travail = std::move(travail)] {
        try {
            const Arguments arguments(tache->corps, tache->nom);
            tache->reponse.reussir(travail(arguments, tache->fenetre));
        } catch (...) {
            tache->reponse.echouer(message_erreur(std::current_exception(), tache->nom));
        }
    };
    if (bloquant) execution.bloquant(std::move(corps));
    else execution.tache(std::move(corps));
}

// A plugin whose commands are one function of the name, the arguments and
// the calling view; `bloquant` tells which of them wait.
class PluginParCommandes final : public Plugin {
public:
    using Executer = std::function<Resultat(std::string_view, const Arguments&, const std::string&)>;
    using Filtre = std::function<bool(std::string_view)>;
    PluginParCommandes(Filtre connait, Filtre bloquant, Executer executer, Execution& execution)
        : connait_(std::move(connait)), bloquant_(std::move(bloquant)), executer_(std::move(executer)),
          execution_(execution) {}

    bool traiter(std::string_view commande, Appel&& appel) override {
        if (!connait_(commande)) return false;
        repondre_en_tache(execution_, std::move(appel), bloquant_(commande),
                          [executer = executer_, commande = std::string(commande)](const Arguments& a,
                                                                                   const std::string& vue) {
                              return executer(commande, a, vue);
                          });
        return true;
    }

private:
    const Filtre connait_, bloquant_;
    const Executer executer_;
    Execution& execution_;
};

}  // namespace tarvik::app
