// The desktop shell as the rest of the program sees it: one window with a
// web view, the program's URI schemes, the command channel, the run events
// and the interface bridge. coquille_gtk.cpp is the Linux implementation
// (GTK 3 + WebKitGTK 4.1); coquille_essai.h is the in-process double.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/interface/pont.h"
#include "app/noyau/noyau.h"
#include "app/plateforme/contexte.h"
#include "app/plateforme/vues.h"

namespace tarvik::app {

using Entetes = std::vector<std::pair<std::string, std::string>>;

// An open file handed over whole: the shell streams it and closes it.
struct FichierOuvert {
    int fd = -1;
    std::uint64_t taille = 0;

    FichierOuvert() = default;
    FichierOuvert(int d, std::uint64_t t) : fd(d), taille(t) {}
    FichierOuvert(FichierOuvert&& autre) noexcept : fd(std::exchange(autre.fd, -1)), taille(autre.taille) {}
    FichierOuvert& operator=(FichierOuvert&& autre) noexcept;
    FichierOuvert(const FichierOuvert&) = delete;
    FichierOuvert& operator=(const FichierOuvert&) = delete;
    ~FichierOuvert();
    // Gives the descriptor away (the caller closes it).
    int liberer() { return std::exchange(fd, -1); }
};

// A body in memory, or a whole file that is never loaded into memory.
using SourceOctets = std::variant<Octets, FichierOuvert>;

struct RequeteSchema {
    std::string uri;
    std::string chemin;  // the URI's path, still percent-encoded
    std::string methode;
    Entetes entetes;

    // The first header of that name (ASCII case ignored).
    const std::string* entete(std::string_view nom) const;
};

struct ReponseSchema {
    int statut = 200;
    Entetes entetes;
    SourceOctets corps;
};

// One-shot answer to a scheme request, usable from any thread; dropped
// unanswered, it answers 500.
class RepondeurSchema {
public:
    virtual ~RepondeurSchema() = default;
    virtual void repondre(ReponseSchema reponse) = 0;
};

using GestionnaireSchema = std::function<void(RequeteSchema, std::unique_ptr<RepondeurSchema>)>;

// What the event loop reports to the program.
struct EvenementExecution {
    enum class Nature { sortie, ouverture };
    Nature nature;
    std::vector<std::string> urls;  // for `ouverture`, in the system's order
};

// Also the web views as the device plugins reach them (zoom, folder chooser).
class Coquille : public PontInterface, public VuesApplication {
public:
    // Asynchronous scheme served to every page; the answers never carry
    // the interface's bridge.
    virtual void enregistrer_schema(std::string nom, GestionnaireSchema gestionnaire) = 0;
    // Run once, once the window exists and before its page loads.
    virtual void definir_preparation(std::function<void()> preparation) = 0;
    // Every command posted by a page goes there, with the page's address
    // and the key it presented.
    virtual void definir_commandes(std::function<void(AppelPoste&&)> poster) = 0;
    // Takes the context; throws Erreur when the application cannot be built.
    virtual void construire(std::shared_ptr<const ContexteApplication> contexte) = 0;
    // Runs the event loop until the application ends; returns the exit status.
    virtual int executer(int argc, char** argv, std::function<void(const EvenementExecution&)> evenements) = 0;
    // Ends the event loop with that status (from any thread).
    virtual void quitter(int statut) = 0;
};

// The shell of this platform; `cle_invocation` is the key its bridge
// places in the interface's own pages.
std::shared_ptr<Coquille> creer_coquille(std::string cle_invocation);

}  // namespace tarvik::app
