// Commands of the writing aids. Each reads its arguments, then the
// territory, and runs on the blocking pool (asynchronous commands) to the
// end of its generation.
#include "app/commandes/toutes.h"
#include "app/parametres/etat_parametres.h"
#include "app/reactions/donnees_fiche.h"
#include "app/redaction/aides_redaction.h"
#include "app/redaction/moteur_redaction.h"

namespace tarvik::app {

namespace {

std::vector<redaction::LigneDatee> lire_lignes(const ContexteCommande& c) {
    const auto valeur = c.arguments.requis<nlohmann::json>("lignes");
    if (!valeur.is_array()) throw c.arguments.invalide("lignes", "liste attendue", "list expected");
    std::vector<redaction::LigneDatee> lignes;
    for (const auto& element : valeur) {
        const Enregistrement ligne(c.arguments, "lignes", element);
        lignes.push_back({ligne.requis<std::string>("heure"), ligne.requis<std::string>("texte")});
    }
    return lignes;
}

saisie_vocale::ArticleDicte lire_article(const ContexteCommande& c) {
    const Enregistrement e(c.arguments, "article");
    return {e.optionnel<std::string>("categorie"), e.optionnel<std::string>("nom"),
            e.optionnel<double>("quantite"),       e.optionnel<std::string>("unite"),
            e.optionnel<double>("litres_par_unite"), e.optionnel<std::string>("emplacement"),
            e.optionnel<std::string>("peremption")};
}

}  // namespace

void enregistrer_commandes_redaction(RegistreCommandes& registre) {
    using namespace redaction;

    registre.enregistrer("rediger_reactions", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto demande = lire_demande_fiche(c);
        const auto canal = c.canal("auFil");
        const auto assistant = c.etat<EtatAssistant>("assistant");
        const auto territoire = territoire_des_aides(c);
        const auto fiche = donnees_fiche_reaction(c, demande);
        return texte_redige_en_json(app::redaction::rediger_reactions(
            generation_assistant(*assistant, territoire), territoire, fiche,
            apercu_sur_canal(canal)));
    });

    const auto rapport = [](auto aide) {
        return [aide](const ContexteCommande& c) -> Resultat {
            const auto lignes = lire_lignes(c);
            const auto canal = c.canal("auFil");
            const auto assistant = c.etat<EtatAssistant>("assistant");
            const auto territoire = territoire_des_aides(c);
            return texte_redige_en_json(aide(generation_assistant(*assistant, territoire),
                                             territoire, lignes, apercu_sur_canal(canal)));
        };
    };
    registre.enregistrer("point_de_situation", Mode::asynchrone, rapport(app::redaction::point_de_situation));
    registre.enregistrer("resumer_ecoute", Mode::asynchrone, rapport(app::redaction::resumer_ecoute));

    registre.enregistrer("raccourcir_message", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        const auto prive = c.arguments.requis<bool>("prive");
        const auto canal = c.canal("auFil");
        const auto assistant = c.etat<EtatAssistant>("assistant");
        const auto territoire = territoire_des_aides(c);
        const auto prereglage = parametres_courants(*c.etat<EtatParametres>("parametres")).messagerie.prereglage;
        return app::redaction::message_raccourci_en_json(app::redaction::raccourcir_message(
            generation_assistant(*assistant, territoire), territoire, prereglage, texte, prive,
            apercu_sur_canal(canal)));
    });

    registre.enregistrer("completer_article_dicte", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        const auto article = lire_article(c);
        const auto aujourdhui = c.arguments.requis<std::string>("aujourdHui");
        const auto assistant = c.etat<EtatAssistant>("assistant");
        const auto territoire = territoire_des_aides(c);
        return article_complete_en_json(app::redaction::completer_article_dicte(
            generation_assistant(*assistant, territoire), territoire, texte, article, aujourdhui));
    });
}

}  // namespace tarvik::app
