#include "app/demarrage/assemblage.h"

#include "app/demarrage/arret.h"
#include "app/demarrage/instance.h"
#include "app/demarrage/preparation.h"
#include "app/notifications/systeme.h"
#include "app/ouvertures/ouvertures.h"
#include "app/plateforme/audio.h"
#include "app/plateforme/contexte.h"
#include "app/plateforme/ports_series.h"
#include "app/plateforme/volumes.h"
#include "app/versions/versions.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/objets/services_foyer.h"

namespace tarvik::app {

void inscrire_etats_du_programme(Etats& etats) {
    etats.enregistrer(std::make_shared<EtatOuvertures>());
    etats.enregistrer(std::make_shared<ServicesEnCours>());
    // Without a desktop to post to until the setup hook gives it one.
    etats.enregistrer(std::make_shared<EtatNotificationsSysteme>());
    etats.enregistrer(volumes_du_systeme());
    etats.enregistrer(ports_series_du_systeme());
    etats.enregistrer(audio_du_systeme());
    // Go-bag items know the catalogue's kinds through this.
    etats.enregistrer(std::make_shared<foyer::ServicesGenresSac>(objets::services_genres_sac()));
}

Bureau bureau_sans_fenetre() {
    return {std::make_shared<FenetresSansProtection>(nullptr), ouverture_du_systeme(), nullptr};
}

std::unique_ptr<Noyau> assembler_noyau(const Emplacements& emplacements, std::shared_ptr<PontInterface> pont,
                                       std::string cle_invocation, std::shared_ptr<Trousseau> trousseau,
                                       Bureau bureau, std::shared_ptr<Audio> audio) {
    // Before anything is read: another process on this root refuses the whole start.
    auto verrou = verrouiller_racine(emplacements.racine);
    auto noyau = std::make_unique<Noyau>(std::move(pont), std::move(cle_invocation));
    noyau->etats().enregistrer(std::move(verrou));
    // Registered first, the given devices stand in for the system's.
    if (audio) noyau->etats().enregistrer(std::move(audio));
    inscrire_etats_du_programme(noyau->etats());
    preparer_plugins_appareil(*noyau, bureau);
    // The window's setup hook reads this before the loading; so does the core alone.
    lire_interrupteur_rapports(emplacements.donnees);
    charger_etats_au_demarrage(*noyau, emplacements, std::move(trousseau));
    // No page loads here to overlap the opening with: the core alone starts
    // with its household open, so its first command meets it as it is.
    if (const auto foyer = noyau->etats().chercher<foyer::EtatFoyer>())
        foyer->verrou.attendre_ouverture(std::chrono::minutes(2));
    // A root given from outside is a copy that never updates itself.
    preparer_plugin_versions(*noyau, reglages_ordinateur(construire_contexte_application()), false, {}, {});
    return noyau;
}

}  // namespace tarvik::app
