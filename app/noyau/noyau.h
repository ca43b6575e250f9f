// The native core without its window: shared states, command registry,
// plugins, permission table and execution, and the path every posted
// command takes. The desktop shell and the command-line test tool both
// post through it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include "app/commandes/appel.h"
#include "app/commandes/etats.h"
#include "app/commandes/permissions.h"
#include "app/commandes/registre.h"
#include "app/execution/execution.h"
#include "app/interface/pont.h"

namespace tarvik::app {

// A plugin answers the `plugin:<name>|<command>` calls granted to it.
class Plugin {
public:
    virtual ~Plugin() = default;
    // False when the plugin has no such command (the call is then refused).
    virtual bool traiter(std::string_view commande, Appel&& appel) = 0;
};

// A call as the web view posts it.
struct AppelPoste {
    std::string cle_invocation;  // must be the key placed in our own pages
    std::string page;            // address of the posting page
    std::string vue = "main";    // label of the posting web view
    Appel appel;
};

class Noyau {
public:
    // `cle_invocation`: the key that the shell puts in the interface's pages.
    Noyau(std::shared_ptr<PontInterface> pont, std::string cle_invocation,
          const AutoriteCommandes& autorite = AutoriteCommandes::du_programme());
    ~Noyau();

    void ajouter_plugin(std::string nom, std::unique_ptr<Plugin> plugin);
    // A check every program command passes before it runs: a refusal
    // sentence, or nothing to let it through (the app lock sets one).
    using Garde = std::function<std::optional<std::string>(std::string_view commande)>;
    void definir_garde(Garde garde) { garde_ = std::move(garde); }
    // While something commands need is still being opened (`en_cours`), the
    // program commands that `attend` names go behind one another on the
    // blocking pool, in the order posted, and run once their turn comes:
    // the posting thread (the window's) never waits on the opening, and
    // the other commands answer at once. Set before any call is posted.
    struct Retenue {
        std::function<bool()> en_cours;
        std::function<bool(std::string_view commande)> attend;
    };
    void definir_retenue(Retenue retenue) { retenue_ = std::move(retenue); }
    // Accepts, refuses or routes one posted call; always answers it, except
    // a call with the wrong invoke key, which is dropped with one line on stderr.
    void poster(AppelPoste&& poste);

    Etats& etats() { return etats_; }
    RegistreCommandes& registre() { return registre_; }
    Execution& execution() { return *execution_; }
    const std::shared_ptr<PontInterface>& pont() const { return pont_; }

private:
    std::shared_ptr<PontInterface> pont_;
    std::string cle_invocation_;
    const AutoriteCommandes& autorite_;
    Etats etats_;
    RegistreCommandes registre_;
    std::map<std::string, std::unique_ptr<Plugin>, std::less<>> plugins_;
    Garde garde_;
    Retenue retenue_;
    // The calls held by `retenue_`, and whether a task of the pool runs them.
    std::mutex mutex_retenus_;
    std::deque<std::function<void()>> retenus_;
    bool vidage_ = false;
    bool retenir(std::function<void()>& aiguiller);
    void vider_retenus();
    // Last: destroyed first, so no task outlives what it uses.
    std::unique_ptr<Execution> execution_;
};

// A fresh random invoke key (32 hexadecimal digits).
std::string nouvelle_cle_invocation();

}  // namespace tarvik::app
