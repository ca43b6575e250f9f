// The pack-storage commands. On the desktop the card choice is an Android
// feature: the commands report it unavailable and accept only the data folder.
#include "app/chemins/chemins.h"
#include "app/parametres/commandes.h"
#include "app/stockage/stockage.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app {

void enregistrer_commandes_stockage(RegistreCommandes& registre) {
    registre.enregistrer("emplacements_stockage", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        c.etat<Stockage>("stockage");
        const auto chemins = c.etat<Chemins>("chemins");
        // Read from the file at each call, so the answer follows stockage.json without a restart.
        const auto carte = lire_stockage(chemins->donnees);
        bool absente = false;
        if (carte) {
            std::error_code ec;
            // With an error code, a path that cannot be examined does not throw: it is simply not
            // a folder, and the card counts as absent.
            absente = !fs::is_directory(fs::status(*carte, ec));
        }
        using nlohmann::ordered_json;
        ordered_json reponse = ordered_json::object();
        reponse["interne"] = nullptr;
        reponse["cartes"] = ordered_json::array();
        // The path is given even when the card is absent. Null with false means that no card is
        // chosen; a path with true means that the chosen one is missing.
        reponse["choisie"] = carte ? ordered_json(*carte) : ordered_json(nullptr);
        reponse["choisie_absente"] = absente;
        reponse["indisponible"] = message_carte_android;
        return reponse;
    });

    registre.enregistrer("choisir_emplacement_packs", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        c.etat<Stockage>("stockage");
        const auto chemins = c.etat<Chemins>("chemins");
        // Refused before the write below, so a request that names a card leaves stockage.json as
        // it was.
        if (c.arguments.optionnel<std::string>("carte")) throw Erreur(message_carte_android);
        ecrire_stockage_interne(chemins->donnees);
        // The file has just been set to no card, so relier_packs_carte finds nothing to link and
        // the answer is 0.
        return nlohmann::json(relier_packs_carte(chemins->donnees));
    });

    registre.enregistrer("importer_pack", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        c.etat<Stockage>("stockage");
        throw Erreur(message_importer_pack);
    });
}

}  // namespace tarvik::app
