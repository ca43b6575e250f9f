// Commands of dictation interpretation: word lists and rules over the
// dictated text alone, with no household data and no lock.
#include "app/commandes/toutes.h"
#include "moteur/saisie_vocale/foyer_dicte.h"

namespace tarvik::app {

void enregistrer_commandes_saisie_vocale(RegistreCommandes& registre) {
    registre.enregistrer("interpreter_foyer_dicte", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        return saisie_vocale::foyer_dicte_en_json(saisie_vocale::interpreter_foyer_dicte(texte));
    });
}

}  // namespace tarvik::app
