// The reactions command: the reaction sheet of one place, scenario and
// decision, built under the household lock.
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/reactions/donnees_fiche.h"

namespace tarvik::app {

DemandeFiche lire_demande_fiche(const ContexteCommande& c) {
    DemandeFiche d;
    d.habitation_id = c.arguments.requis<std::int64_t>("habitationId");
    d.scenario = c.arguments.requis<std::string>("scenario");
    const auto depart = preparation::depart_depuis_texte(c.arguments.requis<std::string>("depart"));
    if (!depart)
        throw c.arguments.invalide("depart", "« rester », « partir-vite » ou « partir-trois-jours » attendu",
                                   "\"rester\", \"partir-vite\" or \"partir-trois-jours\" expected");
    d.depart = *depart;
    d.situation = c.arguments.requis<std::string>("situation");
    return d;
}

preparation::FicheReaction donnees_fiche_reaction(const ContexteCommande& c, const DemandeFiche& d) {
    return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
        return preparation::fiche_reaction(connexion, d.habitation_id, d.scenario, d.depart, d.situation);
    });
}

void enregistrer_commandes_reactions(RegistreCommandes& registre) {
    registre.enregistrer("preparer_reactions", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return preparation::fiche_reaction_en_json(donnees_fiche_reaction(c, lire_demande_fiche(c)));
    });
}

}  // namespace tarvik::app
