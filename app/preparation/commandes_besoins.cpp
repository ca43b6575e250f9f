// Commands of the household's special needs and chosen conducts: argument
// reading and the household lock; the rules live in moteur/preparation.
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/foyer/composition.h"
#include "moteur/preparation/besoins.h"

namespace tarvik::app {

void enregistrer_commandes_besoins(RegistreCommandes& registre) {
    registre.enregistrer("besoins_particuliers", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return nlohmann::json(foyer::lire_besoins_particuliers(connexion));
        });
    });

    registre.enregistrer("definir_besoins_particuliers", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto besoins = liste_de_textes(c.arguments, "besoins");
        sous_verrou_foyer(c, [&](base::Connexion& connexion) { preparation::definir_besoins_particuliers(connexion, besoins); });
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("definir_conduites", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto conduites = liste_de_textes(c.arguments, "conduites");
        sous_verrou_foyer(c, [&](base::Connexion& connexion) { preparation::definir_conduites(connexion, conduites); });
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
