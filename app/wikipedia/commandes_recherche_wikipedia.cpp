// The encyclopaedia's searches: titles as the user types, and the words of
// an archive's full-text index. Both run on the blocking pool.
#include "app/commandes/toutes.h"
#include "moteur/wikipedia/recherche_texte.h"
#include "moteur/wikipedia/recherche_titres.h"

namespace tarvik::app {

using wikipedia::EtatWikipedia;

void enregistrer_commandes_recherche_wikipedia(RegistreCommandes& registre) {
    registre.enregistrer("chercher_titres_wikipedia", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto fichier = c.arguments.requis<std::string>("fichier");
        const auto texte = c.arguments.requis<std::string>("texte");
        const auto archive = wikipedia::ouvrir_archive_wikipedia(*c.etat<EtatWikipedia>("wikipedia"), fichier);
        nlohmann::ordered_json reponse = nlohmann::ordered_json::array();
        for (const auto& t : wikipedia::chercher_titres_zim(*archive, texte))
            reponse.push_back(wikipedia::titre_trouve_json(t));
        return reponse;
    });

    registre.enregistrer("chercher_texte_wikipedia", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto fichier = c.arguments.requis<std::string>("fichier");
        const auto texte = c.arguments.requis<std::string>("texte");
        nlohmann::ordered_json reponse = nlohmann::ordered_json::array();
        for (const auto& r : wikipedia::chercher_texte_zim(*c.etat<EtatWikipedia>("wikipedia"), fichier, texte))
            reponse.push_back(wikipedia::resultat_texte_json(r));
        return reponse;
    });
}

}  // namespace tarvik::app
