// The linked-device commands that need no pairing: the view, the household
// sync switch, this device's name, an immediate pass, leaving the household,
// and dropping an invitation or a pending link.
#include "app/appareils_lies/etat_liaison.h"
#include "app/appareils_lies/invitation.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/canal_prive.h"
#include "moteur/commun/texte.h"
#include "moteur/synchro_foyer/remplacees.h"
#include "radio/reseau/activite_reseau.h"

namespace tarvik::app {

namespace {

std::shared_ptr<EtatLiaison> liaison(const ContexteCommande& c) { return c.etat<EtatLiaison>("liaison"); }

// The private channel in force; a program without the channel's state has none.
std::optional<radio::meshtastic::CanalPrive> canal(const ContexteCommande& c) {
    // Uses chercher and tests the result, where accepter_liaison goes through c.etat because it
    // needs the channel's state to apply a link.
    const auto etat = c.etats.chercher<EtatCanalPrive>();
    return etat ? canal_courant(*etat) : std::nullopt;
}

RoleInvitation role_demande(const ContexteCommande& c) {
    const auto role = c.arguments.requis<std::string>("role");
    if (role == "foyer") return RoleInvitation::foyer;
    if (role == "groupe") return RoleInvitation::groupe;
    throw Erreur("Rôle d'invitation inconnu : « foyer » ou « groupe ».");
}

}  // namespace

// Most commands that change the link answer with vue_liaison, taken after the change, so the page
// can redraw from the answer without a second call. The lambdas capture no state: each fetches it
// from the context when it is called.
void enregistrer_commandes_appareils_lies(RegistreCommandes& registre) {
    registre.enregistrer("appareils_lies", Mode::synchrone,
                         [](const ContexteCommande& c) -> Resultat { return vue_liaison(*liaison(c)); });

    // The page's indicator reads it once, then follows the activite-reseau events.
    registre.enregistrer("activite_reseau", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        return nlohmann::ordered_json{{"en_cours", radio::reseau::activites_en_cours()}};
    });

    // The channel in force is read at the time of the call and handed over with the role. The
    // settings go as a raw pointer, null when the program has none; the temporary that owns them
    // lives until the end of the expression.
    registre.enregistrer("inviter_appareil", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return inviter_appareil(*liaison(c), role_demande(c), canal(c),
                                prefixe_lien_canal_regle(c.etats.chercher<EtatParametres>().get()));
    });

    registre.enregistrer("lire_lien_liaison", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        Charge charge = lire_lien_liaison(c.arguments.requis<std::string>("lien"));
        const auto etat = liaison(c);
        // Examining comes before noting the name, so a link that makes examiner_liaison throw
        // never gets its name noted. The name is optional and falls back to an empty text.
        auto apercu = apercu_en_json(examiner_liaison(*etat, std::move(charge), canal(c)));
        noter_nom_en_attente(*etat, c.arguments.optionnel<std::string>("nom").value_or(""));
        return apercu;
    });

    // Waits up to 12 s for the inviting device, off the command threads.
    registre.enregistrer("rejoindre_par_numero", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = liaison(c);
        const std::string nom = c.arguments.optionnel<std::string>("nom").value_or("");
        Charge charge = chercher_invitation(*etat, c.arguments.requis<std::string>("numero"), nom);
        // From here on a number follows the same path as a link: the invitation is examined
        // against the current channel, then the name is noted.
        auto apercu = apercu_en_json(examiner_liaison(*etat, std::move(charge), canal(c)));
        noter_nom_en_attente(*etat, nom);
        return apercu;
    });

    registre.enregistrer("accepter_liaison", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const bool garder = c.arguments.requis<bool>("garderDonnees");
        // The callback applies the channel link that accepter_liaison passes to it. It captures
        // `c` by reference, so it may run only during this call and must not be stored.
        return accepter_liaison(*liaison(c), garder, [&c](const std::string& lien) {
            const auto appliquee = appliquer_lien_canal(*c.etat<EtatCanalPrive>("canal_prive"), lien, RegionAttendue::libre);
            // The preset that came with the channel is carried into the settings, and radio-maj
            // goes out only after both steps, so listeners reading on that event find the new
            // values.
            regler_prereglage_radio(appliquee.preset, *c.etat<EtatParametres>("parametres"));
            c.emettre("radio-maj", nullptr);
        });
    });

    registre.enregistrer("annuler_invitation", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = liaison(c);
        fermer_invitation(*etat);
        return vue_liaison(*etat);
    });

    registre.enregistrer("abandonner_liaison", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = liaison(c);
        // The pending link and its name are cleared under one lock, so nobody holding it sees a
        // name without its link.
        const std::lock_guard verrou(etat->verrou_en_attente);
        etat->en_attente.reset();
        etat->nom_en_attente.clear();
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("regler_synchro_foyer", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const bool actif = c.arguments.requis<bool>("actif");
        const auto etat = liaison(c);
        // Without a household there is no switch to store, and the command still answers with the
        // view.
        if (auto groupe = groupe_courant(*etat)) {
            groupe->actif = actif;
            enregistrer_groupe(*etat, std::move(groupe));
        }
        // Runs for both values of the switch, and after the group is stored, so that it starts
        // from the new setting.
        lancer_synchro_foyer(*etat);
        return vue_liaison(*etat);
    });

    registre.enregistrer("nommer_appareil", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Blanks are trimmed before the cut, so leading spaces do not use up the allowed length.
        const std::string nom = debut_caracteres(rogner_blancs(c.arguments.requis<std::string>("nom")),
                                                 caracteres_max_nom_local);
        const auto etat = liaison(c);
        if (auto groupe = groupe_courant(*etat)) {
            groupe->nom = nom;
            enregistrer_groupe(*etat, std::move(groupe));
        }
        // Raises a flag for the next pass and does not wait for it; the view returned may predate
        // that pass.
        etat->synchro_demandee.store(true);
        return vue_liaison(*etat);
    });

    // Own edits another device's replaced: put back as a new edit, or let go.
    registre.enregistrer("retablir_version_remplacee", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto etat = liaison(c);
        // The database write comes first: if it throws, no pass is requested and no event is sent.
        ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            synchro_foyer::retablir_version_remplacee(connexion, id);
            return nlohmann::json(nullptr);
        });
        etat->synchro_demandee.store(true);
        c.emettre("foyer-maj", nullptr);
        return vue_liaison(*etat);
    });

    // Letting a version go requests no pass and emits no event; the page learns of it from the
    // view returned.
    registre.enregistrer("ecarter_version_remplacee", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            synchro_foyer::ecarter_version_remplacee(connexion, id);
            return nlohmann::json(nullptr);
        });
        return vue_liaison(*liaison(c));
    });

    // Only raises the flag, so a null answer means the pass was requested, not that it has run.
    registre.enregistrer("synchroniser_foyer", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        liaison(c)->synchro_demandee.store(true);
        return nlohmann::json(nullptr);
    });

    // File sharing and the group's messages ride on the private radio
    // channel, so leaving forgets it too unless `garderCanal` asks to keep it.
    registre.enregistrer("quitter_foyer", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const bool garder_canal = c.arguments.optionnel<bool>("garderCanal").value_or(false);
        const auto etat = liaison(c);
        const auto etat_canal = c.etats.chercher<EtatCanalPrive>();
        // Decided once, before anything changes: true only when the caller did not ask to keep the
        // channel, the program has a channel state and a channel is in force. By default, with
        // garderCanal missing, an existing channel is forgotten.
        const bool oublier_canal = !garder_canal && etat_canal && canal_courant(*etat_canal);
        bool fermer = false;
        {
            // The lock covers only the decision; its block ends before fermer_invitation is
            // called.
            const std::lock_guard verrou(etat->verrou_invitation);
            // A radio-group invitation hands out the channel about to be forgotten.
            fermer = etat->invitation && (etat->invitation->role == RoleInvitation::foyer || oublier_canal);
        }
        if (fermer) fermer_invitation(*etat);
        // An empty group means no household. The sync is relaunched after this so that it sees the
        // departure, and only then is the error left by the former household cleared.
        enregistrer_groupe(*etat, std::nullopt);
        lancer_synchro_foyer(*etat);
        effacer_erreur_synchro(*etat);
        // The channel goes last. If forgetting it fails, the household has already been left and
        // is not restored, which is what the added context tells the user.
        if (oublier_canal) {
            try {
                memoriser_lien_canal(*etat_canal, std::nullopt);
            } catch (const Erreur& e) {
                throw e.avec_contexte("Foyer quitté, mais le canal radio privé reste", "Household left, but the private radio channel remains");
            }
            // Sent only when the channel was really forgotten; keeping it changes nothing for the
            // radio.
            c.emettre("radio-maj", nullptr);
        }
        return vue_liaison(*etat);
    });
}

}  // namespace tarvik::app
