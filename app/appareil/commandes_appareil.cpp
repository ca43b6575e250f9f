// The device commands: device settings, the economy report, the crash-report
// switch, the usage-measurement switch and the set-up journey.
#include <cerrno>
#include <thread>

#include "app/appareil/appareil.h"
#include "app/chemins/chemins.h"
#include "app/execution/execution.h"
#include "app/mesure/mesure.h"
#include "app/parametres/commandes.h"
#include "app/rapports/rapports.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::app {

namespace {

// Creates (or empties) the marker, or removes it; a missing marker is no error.
void poser_marqueur_rapports(const fs::path& marqueur, bool actifs) {
    // The marker stands for reports being off, so switching them on means removing it.
    if (actifs) {
        std::error_code ec;
        // Removing a file that does not exist leaves `ec` clear; only a real failure, such as a
        // refused access, reaches the throw.
        fs::remove(marqueur, ec);
        if (ec) throw Erreur::systeme("suppression de " + marqueur.string(), ec.value());
    } else {
        ecrire_fichier_synchronise(marqueur, {});
    }
}

}  // namespace

void enregistrer_commandes_appareil(RegistreCommandes& registre) {
    registre.enregistrer("lire_appareil", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return Resultat(reglages_appareil_en_json(copier_reglages_appareil(*c.etat<EtatAppareil>("appareil"))));
    });

    registre.enregistrer("enregistrer_appareil", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = c.etat<EtatAppareil>("appareil");
        const nlohmann::json valeur = c.arguments.requis<nlohmann::json>("valeur");
        // The argument is parsed into a fresh record, so a bad value throws before the state is
        // touched. A key missing from `valeur` takes its default and not the value in force, so
        // the caller must send the whole record.
        ReglagesAppareil reglages;
        try {
            reglages = reglages_appareil_depuis_json(valeur);
        } catch (const Erreur& e) {
            throw e.avec_contexte("Commande enregistrer_appareil : argument « valeur » invalide",
                                  "Command enregistrer_appareil: invalid argument `valeur`");
        }
        // The values are bounded on the way in, so what is kept can differ from what was sent. The
        // command returns null; lire_appareil gives the result.
        enregistrer_reglages_appareil(*etat, std::move(reglages));
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("signaler_economie", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const bool active = c.arguments.requis<bool>("active");
        signaler_economie(*c.etat<EtatAppareil>("appareil"), active);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("rapports_actifs", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        // The flag says "disabled" and the command answers "active", hence the negation. The
        // acquire load pairs with the release store in regler_rapports.
        return nlohmann::json(!rapports_desactives.load(std::memory_order_acquire));
    });

    registre.enregistrer("regler_rapports", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const bool actifs = c.arguments.requis<bool>("actifs");
        // The marker changes first: if that throws, the flag in memory keeps its value and still
        // agrees with what the caller was last told.
        poser_marqueur_rapports(c.etat<Chemins>("chemins")->rapports_arretes(), actifs);
        rapports_desactives.store(!actifs, std::memory_order_release);
        return nlohmann::json(actifs);
    });

    registre.enregistrer("mesure_active", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return nlohmann::json(lire_mesure(c.etat<EtatMesure>("etat")->chemin).active);
    });

    registre.enregistrer("regler_mesure", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const bool active = c.arguments.requis<bool>("active");
        const auto etat = c.etat<EtatMesure>("etat");
        // The lock spans reading, changing and writing, so another holder of this mutex cannot
        // slip a change in between and have it overwritten. Only `active` changes; the rest of the
        // record is written back as read.
        std::lock_guard garde(etat->mutex);
        Mesure mesure = lire_mesure(etat->chemin);
        mesure.active = active;
        ecrire_mesure(*etat, mesure);
        return nlohmann::json(active);
    });

    registre.enregistrer("noter_etape_mise_en_place", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        std::string etape = c.arguments.requis<std::string>("etape");
        const bool premiere = c.arguments.requis<bool>("premiere");
        auto etat = c.etat<EtatMesure>("etat");
        // Answers at once; the journey's counter is not worth a wait.
        lancer_fil("étape de mise en place", [etat, etape = std::move(etape), premiere] {
            if (noter_etape_parcours(*etat, etape, premiere)) prevoir_signalement_parcours(etat);
        });
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
