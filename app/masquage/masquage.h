// Screen masking: keeping the window's content out of screenshots, screen
// recordings and screen sharing. The decision is the setting
// securite.masquer_ecran when the user chose, else whether an app-lock code
// is set; it is applied to every web-view window through the shell.
//
// Linux desktops offer no content protection (neither X11 nor Wayland lets
// a window refuse captures), so the Linux shell reports it unavailable and
// switching the masking on fails with a sentence that says so: the program
// never answers that a protection is in force when it is not.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commandes/etats.h"
#include "app/parametres/etat_parametres.h"
#include "app/verrou/verrou.h"

namespace tarvik::app {

// The shell's windows as the masking reaches them.
class FenetresApplication {
public:
    virtual ~FenetresApplication() = default;
    // Whether this platform can keep a window's content from other processes.
    virtual bool protection_disponible() const = 0;
    // The labels of the application's web-view windows, as a snapshot.
    virtual std::vector<std::string> fenetres() const = 0;
    // Asks for one window's content protection (carried out on the main
    // thread); throws an Erreur with the shell's text when it cannot be delivered.
    virtual void proteger_contenu(const std::string& fenetre, bool protege) = 0;
};

// The Linux shell's windows: no content protection. Turning it off is
// accepted (there is nothing to remove); turning it on is refused.
class FenetresSansProtection final : public FenetresApplication {
public:
    explicit FenetresSansProtection(std::function<std::vector<std::string>()> lister) : lister_(std::move(lister)) {}
    bool protection_disponible() const override { return false; }
    std::vector<std::string> fenetres() const override { return lister_ ? lister_() : std::vector<std::string>{}; }
    void proteger_contenu(const std::string& fenetre, bool protege) override;

private:
    std::function<std::vector<std::string>()> lister_;
};

inline constexpr const char* message_extension_indisponible = "Extension système indisponible.";
Erreur erreur_masquage_indisponible();

// POIGNEE_SYSTEME: filled once by the setup hook; a second store is ignored.
void poser_poignee_systeme(std::shared_ptr<FenetresApplication> fenetres);
std::shared_ptr<FenetresApplication> poignee_systeme();

// Decides and applies; answers the protection now in force. `fenetres`
// null: "Extension système indisponible." with no window touched.
bool appliquer_masquage_fenetres(EtatParametres& parametres, Verrou& verrou, FenetresApplication* fenetres);
// The same through the shared states and POIGNEE_SYSTEME.
bool appliquer_masquage_fenetres(const Etats& etats);

// Body of the start-up thread: applies once; a failure is one line on the
// standard error, "masquage de l'écran : …".
// The thread holds the states it needs, not the registry: it may outlive a core.
void appliquer_masquage_au_demarrage(const std::shared_ptr<EtatParametres>& parametres,
                                     const std::shared_ptr<Verrou>& verrou);

}  // namespace tarvik::app
