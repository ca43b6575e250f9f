// The backup commands: status, creation and restore.
#include "app/commandes/envois.h"
#include "app/commandes/toutes.h"
#include "app/sauvegarde/sauvegarde.h"

namespace tarvik::app {

// Binds three command names to handlers that unpack their input and hand over to the backup
// functions, the status synchronously, the other two asynchronously.
void enregistrer_commandes_sauvegarde(RegistreCommandes& registre) {
    registre.enregistrer("etat_sauvegarde", Mode::synchrone,
                         [](const ContexteCommande& c) -> Resultat { return etat_sauvegarde(c.etats); });
    registre.enregistrer("creer_sauvegarde", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto phrase = c.arguments.requis<std::string>("phrase");
        const auto documents = c.arguments.requis<bool>("documents");
        return ecrire_sauvegarde(phrase, documents, c.etats).en_json();
    });
    registre.enregistrer("restaurer_sauvegarde", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        // The phrase is no command argument here: it travels in the JSON header framed inside this
        // body, alongside the archive.
        const Octets& corps = corps_binaire(c.appel, "La sauvegarde doit être envoyée en binaire.");
        // The bridge serves only the final reload; a restore that throws never reaches it.
        return restaurer_sauvegarde(corps, c.etats, c.pont.get()).en_json();
    });
}

}  // namespace tarvik::app
