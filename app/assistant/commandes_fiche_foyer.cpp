// The command that lists what a text designates among the household's
// things, as the household sheet's last section finds them. It reads under
// the household lock; the work is the sheet's (moteur/assistant).
#include <string>

#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/assistant/fiche_objets_designes.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::app {

void enregistrer_commandes_fiche_foyer(RegistreCommandes& registre) {
    registre.enregistrer("objets_designes", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            const auto contexte = assistant::contexte_fiche(foyer::territoire_du_foyer(connexion), horloge_systeme());
            return nlohmann::json(assistant::textes_designes(connexion, texte, contexte));
        });
    });
}

}  // namespace tarvik::app
