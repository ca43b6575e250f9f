// The command registry: the only place where command names meet their
// handlers. Each subsystem registers its own commands from its own file
// (see toutes.cpp); the dispatcher matches the exact name and hands the
// whole call to the handler, on the delivering thread for synchronous
// commands and as a task on the blocking pool for asynchronous ones.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/commandes/appel.h"
#include "app/commandes/arguments.h"
#include "app/commandes/etats.h"
#include "app/interface/pont.h"

namespace tarvik::app {

class Execution;

// What a handler works with: its call, its arguments, the shared states,
// the interface (events, channels) and where to run long work.
struct ContexteCommande {
    const Appel& appel;
    const Arguments& arguments;
    const Etats& etats;
    const std::shared_ptr<PontInterface>& pont;
    Execution& execution;

    template <class T>
    std::shared_ptr<T> etat(std::string_view parametre) const {
        return etats.obtenir<T>(parametre, appel.nom);
    }
    // The streaming channel passed under `cle` (a channel id).
    Canal canal(std::string_view cle) const { return Canal(pont, arguments.requis<std::uint64_t>(cle)); }
    void emettre(std::string_view evenement, const nlohmann::ordered_json& charge) const {
        if (pont) pont->emettre(evenement, charge);
    }
};

// A handler answers by returning its result or throwing an Erreur.
using Gestionnaire = std::function<Resultat(const ContexteCommande&)>;

enum class Mode { synchrone, asynchrone };

class RegistreCommandes {
public:
    // Registers one command. The name must be one of the program's command
    // names with that mode (noms.h); a name registered twice is refused.
    void enregistrer(std::string_view nom, Mode mode, Gestionnaire gestionnaire);

    bool connait(std::string_view nom) const { return commandes_.find(nom) != commandes_.end(); }
    std::size_t taille() const { return commandes_.size(); }

    // Matches the exact name and hands the call over. False, with the call
    // dropped unanswered, when no command has that name.
    bool aiguiller_commande_app(Appel&& appel, const Etats& etats, const std::shared_ptr<PontInterface>& pont,
                                Execution& execution) const;

private:
    struct Commande {
        Mode mode;
        Gestionnaire gestionnaire;
    };
    std::map<std::string, Commande, std::less<>> commandes_;
};

}  // namespace tarvik::app
