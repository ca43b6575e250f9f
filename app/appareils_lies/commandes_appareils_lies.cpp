// The linked-device commands that need no pairing: the view, the household
// sync switch, this device's name, an immediate pass, leaving the household,
// and dropping an invitation or a pending link.
#include "app/appareils_lies/etat_liaison.h"
#include "app/commandes/toutes.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

std::shared_ptr<EtatLiaison> liaison(const ContexteCommande& c) { return c.etat<EtatLiaison>("liaison"); }

}  // namespace

void enregistrer_commandes_appareils_lies(RegistreCommandes& registre) {
    registre.enregistrer("appareils_lies", Mode::synchrone,
                         [](const ContexteCommande& c) -> Resultat { return vue_liaison(*liaison(c)); });

    registre.enregistrer("annuler_invitation", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = liaison(c);
        fermer_invitation(*etat);
        return vue_liaison(*etat);
    });

    registre.enregistrer("abandonner_liaison", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = liaison(c);
        const std::lock_guard verrou(etat->verrou_en_attente);
        etat->en_attente.reset();
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("regler_synchro_foyer", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const bool actif = c.arguments.requis<bool>("actif");
        const auto etat = liaison(c);
        if (auto groupe = groupe_courant(*etat)) {
            groupe->actif = actif;
            enregistrer_groupe(*etat, std::move(groupe));
        }
        lancer_synchro_foyer(*etat);
        return vue_liaison(*etat);
    });

    registre.enregistrer("nommer_appareil", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const std::string nom = debut_caracteres(rogner_blancs(c.arguments.requis<std::string>("nom")),
                                                 caracteres_max_nom_local);
        const auto etat = liaison(c);
        if (auto groupe = groupe_courant(*etat)) {
            groupe->nom = nom;
            enregistrer_groupe(*etat, std::move(groupe));
        }
        etat->synchro_demandee.store(true);
        return vue_liaison(*etat);
    });

    registre.enregistrer("synchroniser_foyer", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        liaison(c)->synchro_demandee.store(true);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("quitter_foyer", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = liaison(c);
        bool fermer = false;
        {
            const std::lock_guard verrou(etat->verrou_invitation);
            fermer = etat->invitation && etat->invitation->role == RoleInvitation::foyer;
        }
        if (fermer) fermer_invitation(*etat);
        enregistrer_groupe(*etat, std::nullopt);
        lancer_synchro_foyer(*etat);
        effacer_erreur_synchro(*etat);
        return vue_liaison(*etat);
    });
}

}  // namespace tarvik::app
