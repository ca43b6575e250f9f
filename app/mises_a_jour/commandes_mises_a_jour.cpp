// Commands of the update packages found on a stick, a memory card or in a
// folder the user names, the inventory of what is installed, and the
// publishers whose signatures this build accepts.
#include "app/assistant/arret_serveurs.h"
#include "app/carte/oubli_relief.h"
#include "app/chemins/chemins.h"
#include "app/commandes/toutes.h"
#include "app/mises_a_jour/installation.h"
#include "app/mises_a_jour/inventaire.h"
#include "app/mises_a_jour/recherche.h"
#include "app/plateforme/volumes.h"
#include "moteur/carte/itineraires.h"

namespace tarvik::app {

void enregistrer_commandes_mises_a_jour(RegistreCommandes& registre) {
    registre.enregistrer("rechercher_mises_a_jour", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto dossier = c.arguments.optionnel<std::string>("dossier");
        const auto chemins = c.etat<Chemins>("chemins");
        const auto volumes = c.etat<VolumesMontes>("volumes")->volumes();
        const RacinesPaquet racines{chemins->racine, chemins->donnees};
        const auto choisi = dossier ? std::optional<fs::path>(*dossier) : std::nullopt;
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        for (const auto& p : rechercher_paquets(racines, choisi, volumes, editeurs_de_confiance()))
            liste.push_back(paquet_examine_en_json(p));
        // A stick of encyclopaedia archives is not "nothing found": they go elsewhere.
        if (liste.empty())
            if (const auto archives = rechercher_archives_zim(racines, choisi, volumes); !archives.empty())
                throw archives_zim_sans_paquet(archives, chemins->wikipedia());
        return liste;
    });

    registre.enregistrer("installer_mise_a_jour", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto dossier = c.arguments.requis<std::string>("dossier");
        const auto chemins = c.etat<Chemins>("chemins");
        // Before the examination, so that they are stopped even when the
        // package is then refused; their owners start them again when needed.
        arreter_serveur_modele(*c.etat<EtatAssistant>("assistant"));
        carte::arreter_service_itineraires(*c.etat<carte::EtatItineraires>("itineraires"));
        const auto signaler = [&c](const std::string& fichier, std::uint64_t fait, std::uint64_t total) {
            c.emettre("progression-mise-a-jour", {{"fichier", fichier}, {"fait", fait}, {"total", total}});
        };
        // Also after a failed installation: some files may be in place.
        const OublierRelief oublier(c.etats);
        return ecrire_installation(installer_paquet({chemins->racine, chemins->donnees}, dossier, signaler,
                                                    editeurs_de_confiance(), ModeInstallation::copie));
    });

    registre.enregistrer("inventaire", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return inventaire(*c.etat<Chemins>("chemins"), TARVIK_VERSION);
    });

    // The publishers this build trusts; none, and nothing signed installs:
    // the packs and updates pages say so before anything is tried.
    registre.enregistrer("editeurs_de_confiance", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        return noms_editeurs_de_confiance();
    });
}

}  // namespace tarvik::app
