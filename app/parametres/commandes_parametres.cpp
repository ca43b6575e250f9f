// The settings commands: the record handed to the interface and taken back
// in the JSON form of parametres.json, personal fields included.
#include "app/carte/gps.h"
#include "app/commandes/toutes.h"
#include "app/parametres/commandes.h"
#include "app/parametres/etat_parametres.h"

namespace tarvik::app {

void enregistrer_commandes_parametres(RegistreCommandes& registre) {
    registre.enregistrer("lire_parametres", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return Resultat(parametres_en_json(parametres_courants(*c.etat<EtatParametres>("parametres"))));
    });

    registre.enregistrer("enregistrer_parametres", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = c.etat<EtatParametres>("parametres");
        const nlohmann::json valeur = c.arguments.requis<nlohmann::json>("valeur");
        Parametres nouveau;
        try {
            nouveau = parametres_depuis_json(valeur);
        } catch (const Erreur& e) {
            throw e.avec_contexte("Commande enregistrer_parametres : argument « valeur » invalide",
                                  "Command enregistrer_parametres: invalid argument `valeur`");
        }
        const std::string port_gps = nouveau.messagerie.port_gps;
        enregistrer_reglages(*etat, std::move(nouveau));
        // The GPS reader follows the saved port (a reader on the same port runs on).
        if (const auto localisation = c.etats.chercher<Localisation>()) lancer_lecture_gps(*localisation, port_gps);
        return nlohmann::json(nullptr);
    });

    enregistrer_commandes_appareil(registre);
    enregistrer_commandes_stockage(registre);
    enregistrer_commandes_masquage(registre);
}

}  // namespace tarvik::app
