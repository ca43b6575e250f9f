// Commands of dictation interpretation: word lists and rules over the
// dictated text; only the consumptions read household data, and they hold
// the lock for that loading alone.
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/saisie_vocale/article_dicte.h"
#include "moteur/saisie_vocale/consommations_dictees.h"
#include "moteur/saisie_vocale/foyer_dicte.h"

namespace tarvik::app {

void enregistrer_commandes_saisie_vocale(RegistreCommandes& registre) {
    registre.enregistrer("interpreter_foyer_dicte", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        return saisie_vocale::foyer_dicte_en_json(saisie_vocale::interpreter_foyer_dicte(texte));
    });

    registre.enregistrer("interpreter_article_dicte", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        const auto emplacements = liste_de_textes(c.arguments, "emplacements");
        const auto aujourdhui = c.arguments.requis<std::string>("aujourdHui");
        return saisie_vocale::article_dicte_en_json(saisie_vocale::analyser_article_dicte(texte, emplacements, aujourdhui));
    });

    registre.enregistrer("interpreter_consommations_dictees", Mode::synchrone,
                         [](const ContexteCommande& c) -> Resultat {
                             const auto texte = c.arguments.requis<std::string>("texte");
                             const auto aujourdhui = c.arguments.requis<std::string>("aujourdHui");
                             const auto candidats = sous_verrou_foyer(c, [](base::Connexion& connexion) {
                                 return saisie_vocale::charger_candidats_consommation(connexion);
                             });
                             return saisie_vocale::consommations_dictees_en_json(
                                 saisie_vocale::interpreter_consommations(texte, candidats, aujourdhui));
                         });
}

}  // namespace tarvik::app
