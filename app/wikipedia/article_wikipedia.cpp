// The article command: one article of an installed archive, cleaned for
// the interface's page.
#include "app/commandes/toutes.h"
#include "moteur/wikipedia/article_wikipedia.h"

namespace tarvik::app {

void enregistrer_commandes_article_wikipedia(RegistreCommandes& registre) {
    registre.enregistrer("article_wikipedia", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto fichier = c.arguments.requis<std::string>("fichier");
        const auto chemin = c.arguments.optionnel<std::string>("chemin");
        const auto article =
            wikipedia::article_zim(*c.etat<wikipedia::EtatWikipedia>("wikipedia"), fichier, chemin);
        nlohmann::ordered_json j;
        j["chemin"] = article.chemin;
        j["titre"] = article.titre;
        j["html"] = article.html;
        j["redirige_depuis"] =
            article.redirige_depuis ? nlohmann::ordered_json(*article.redirige_depuis) : nlohmann::ordered_json(nullptr);
        return j;
    });
}

}  // namespace tarvik::app
