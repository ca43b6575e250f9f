// The support commands: connectivity for the form, sending or queueing a
// request, the list of waiting messages, sending them now, removing one.
#include "app/commandes/toutes.h"
#include "app/service_web/service_web.h"
#include "app/support/support.h"
#include "moteur/commun/horloge.h"

namespace tarvik::app {

namespace {

// The list of motives here repeats the one in motif_support_valide, which checks the request
// again. A new motive must be added in both places, or one of them will refuse it.
Demande lire_demande(const Arguments& arguments) {
    const Enregistrement e(arguments, "demande");
    Demande d;
    d.motif = e.parmi("motif", {"contact", "fonctionnalite", "bug", "contenu"});
    d.objet = e.requis<std::string>("objet");
    d.message = e.requis<std::string>("message");
    // An absent address stays absent, and one made only of blanks is dropped later by
    // valider_demande_support.
    d.email = e.optionnel<std::string>("email");
    d.joindre_appareil = e.requis<bool>("joindre_appareil");
    d.langue = e.optionnel<std::string>("langue");
    return d;
}

}  // namespace

void enregistrer_commandes_support(RegistreCommandes& registre) {
    registre.enregistrer("connexion_support", Mode::asynchrone, [](const ContexteCommande&) -> Resultat {
        nlohmann::ordered_json j;
        j["wifi"] = nullptr;  // a desktop cannot tell Wi-Fi from another link
        // The probe blocks while it waits for a connection. The commands that reach the network
        // are registered as asynchronous, the two that only handle the queue file as synchronous.
        j["internet"] = internet_joignable();
        return j;
    });

    registre.enregistrer("envoyer_support", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const Demande demande = lire_demande(c.arguments);
        return envoyer_support(*c.etat<EtatSupport>("etat"), demande, horloge_systeme()).en_json();
    });

    registre.enregistrer("support_en_attente", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // A queue that cannot be read shows here as an empty list, not as an error.
        return liste_attente_support(c.etat<EtatSupport>("etat")->chemin);
    });

    registre.enregistrer("transmettre_support", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return transmettre_support(*c.etat<EtatSupport>("etat")).en_json();
    });

    registre.enregistrer("retirer_support", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const std::string id = c.arguments.requis<std::string>("id");
        // An id that is not in the queue is no error: the answer is the unchanged list. A queue
        // that cannot be read does throw here.
        return retirer_support(*c.etat<EtatSupport>("etat"), id);
    });
}

}  // namespace tarvik::app
