// Commands of the update packages found on a stick, a memory card or in a
// folder the user names.
#include "app/chemins/chemins.h"
#include "app/commandes/toutes.h"
#include "app/mises_a_jour/recherche.h"
#include "app/plateforme/volumes.h"

namespace tarvik::app {

void enregistrer_commandes_mises_a_jour(RegistreCommandes& registre) {
    registre.enregistrer("rechercher_mises_a_jour", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto dossier = c.arguments.optionnel<std::string>("dossier");
        const auto chemins = c.etat<Chemins>("chemins");
        const auto volumes = c.etat<VolumesMontes>("volumes")->volumes();
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        for (const auto& p : rechercher_paquets({chemins->racine, chemins->donnees},
                                                dossier ? std::optional<fs::path>(*dossier) : std::nullopt, volumes,
                                                editeurs_de_confiance()))
            liste.push_back(paquet_examine_en_json(p));
        return liste;
    });
}

}  // namespace tarvik::app
