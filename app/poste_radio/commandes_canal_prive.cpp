// The household's private channel from the interface: shown, created with a
// fresh key, imported from a link, applied to the connected module,
// forgotten. The module keeps whatever channel it was given.
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/parametres/etat_parametres.h"
#include "app/poste_radio/appliquer_canal.h"
#include "app/poste_radio/canal_prive.h"
#include "app/poste_radio/etat_radio.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::app {

namespace {

nlohmann::ordered_json vue(const ContexteCommande& c) {
    return vue_canal_prive(*c.etat<EtatCanalPrive>("canal_prive"), *c.etat<EtatRadio>("radio"),
                           prefixe_lien_canal_regle(c.etats.chercher<EtatParametres>().get()));
}

}  // namespace

void enregistrer_commandes_canal_prive(RegistreCommandes& registre) {
    registre.enregistrer("canal_prive", Mode::synchrone, [](const ContexteCommande& c) -> Resultat { return vue(c); });

    registre.enregistrer("creer_canal_prive", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto nom = c.arguments.requis<std::string>("nom");
        const auto prereglage = c.arguments.requis<std::string>("prereglage");
        const bool etats_unis = foyer_aux_etats_unis(c);
        creer_canal_groupe(*c.etat<EtatCanalPrive>("canal_prive"), *c.etat<EtatParametres>("parametres"), nom,
                           prereglage, etats_unis);
        return vue(c);
    });

    registre.enregistrer("importer_canal_prive", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto lien = c.arguments.requis<std::string>("lien");
        const RegionAttendue region = foyer_aux_etats_unis(c) ? RegionAttendue::etats_unis : RegionAttendue::europe;
        const auto canal = appliquer_lien_canal(*c.etat<EtatCanalPrive>("canal_prive"), lien, region);
        regler_prereglage_radio(canal.preset, *c.etat<EtatParametres>("parametres"));
        return vue(c);
    });

    // Waits up to 5 s for the station: a task of its own, off the command thread.
    registre.enregistrer("appliquer_canal_prive", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        appliquer_canal_prive(*c.etat<EtatCanalPrive>("canal_prive"), [&] { return foyer_aux_etats_unis(c); },
                              *c.etat<EtatRadio>("radio"));
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("oublier_canal_prive", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        memoriser_lien_canal(*c.etat<EtatCanalPrive>("canal_prive"), std::nullopt);
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
