// The masking decision and its application to the shell's windows.
#include "app/masquage/masquage.h"

#include <iostream>
#include <mutex>

namespace tarvik::app {

Erreur erreur_masquage_indisponible() {
    return message_bilingue(
        "Le masquage de l'écran n'est pas disponible sur ce système : les captures et le partage d'écran montrent "
        "le contenu de la fenêtre.",
        "Screen masking is not available on this system: screenshots and screen sharing show the window's content.");
}

void FenetresSansProtection::proteger_contenu(const std::string&, bool protege) {
    if (protege) throw erreur_masquage_indisponible();
}

namespace {
std::mutex mutex_poignee;
std::shared_ptr<FenetresApplication> poignee;
}  // namespace

void poser_poignee_systeme(std::shared_ptr<FenetresApplication> fenetres) {
    std::lock_guard garde(mutex_poignee);
    if (!poignee) poignee = std::move(fenetres);
}

std::shared_ptr<FenetresApplication> poignee_systeme() {
    std::lock_guard garde(mutex_poignee);
    return poignee;
}

bool appliquer_masquage_fenetres(EtatParametres& parametres, Verrou& verrou, FenetresApplication* fenetres) {
    const std::optional<bool> reglage = parametres_courants(parametres).securite.masquer_ecran;
    const EtatVerrou etat = lire_etat_verrou(verrou);
    const bool decision = reglage.value_or(etat.actif);
    if (!fenetres) throw Erreur(message_extension_indisponible);
    // Checked before the windows, so that the answer never claims a
    // protection that this platform cannot give, even with no window open.
    if (decision && !fenetres->protection_disponible()) throw erreur_masquage_indisponible();
    for (const std::string& fenetre : fenetres->fenetres()) fenetres->proteger_contenu(fenetre, decision);
    return decision;
}

bool appliquer_masquage_fenetres(const Etats& etats) {
    const auto parametres = etats.obtenir<EtatParametres>("parametres", "appliquer_masquage_ecran");
    const auto verrou = etats.obtenir<Verrou>("verrou", "appliquer_masquage_ecran");
    const auto fenetres = poignee_systeme();
    return appliquer_masquage_fenetres(*parametres, *verrou, fenetres.get());
}

void appliquer_masquage_au_demarrage(const std::shared_ptr<EtatParametres>& parametres,
                                     const std::shared_ptr<Verrou>& verrou) {
    try {
        appliquer_masquage_fenetres(*parametres, *verrou, poignee_systeme().get());
    } catch (const Erreur& e) {
        std::cerr << "masquage de l'écran : " << e.what() << "\n";
    }
}

}  // namespace tarvik::app
