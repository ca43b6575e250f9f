// The reactions command: the reaction sheet of one place, scenario and
// decision, built under the household lock.
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/preparation/reactions.h"

namespace tarvik::app {

void enregistrer_commandes_reactions(RegistreCommandes& registre) {
    registre.enregistrer("preparer_reactions", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto habitation_id = c.arguments.requis<std::int64_t>("habitationId");
        const auto scenario = c.arguments.requis<std::string>("scenario");
        const auto depart = preparation::depart_depuis_texte(c.arguments.requis<std::string>("depart"));
        if (!depart)
            throw c.arguments.invalide("depart", "« rester », « partir-vite » ou « partir-trois-jours » attendu",
                                       "\"rester\", \"partir-vite\" or \"partir-trois-jours\" expected");
        const auto situation = c.arguments.requis<std::string>("situation");
        const auto fiche = sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return preparation::fiche_reaction(connexion, habitation_id, scenario, *depart, situation);
        });
        return preparation::fiche_reaction_en_json(fiche);
    });
}

}  // namespace tarvik::app
