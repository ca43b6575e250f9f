// The encyclopaedia's commands over installed archives: the listing and the
// full-text indexing job with its stop.
#include <iostream>

#include "app/commandes/toutes.h"
#include "moteur/commun/fichiers.h"
#include "moteur/wikipedia/index_wikipedia.h"
#include "moteur/wikipedia/livres_wikipedia.h"

namespace tarvik::app {

using wikipedia::EtatWikipedia;

namespace {

nlohmann::ordered_json evenement_indexation_json(const wikipedia::EvenementIndexation& e) {
    nlohmann::ordered_json j;
    j["fichier"] = e.fichier;
    j["fait"] = e.fait;
    j["total"] = e.total;
    j["termine"] = e.termine;
    j["erreur"] = e.erreur ? nlohmann::ordered_json(*e.erreur) : nlohmann::ordered_json(nullptr);
    return j;
}

}  // namespace

void enregistrer_commandes_wikipedia(RegistreCommandes& registre) {
    registre.enregistrer("livres_wikipedia", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return wikipedia::livres_wikipedia(*c.etat<EtatWikipedia>("wikipedia"));
    });

    // Waits for the job; a stop ends it as a completion does (null).
    registre.enregistrer("indexer_wikipedia", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto fichier = c.arguments.requis<std::string>("fichier");
        auto etat = c.etat<EtatWikipedia>("wikipedia");
        wikipedia::SortiesIndexation sorties;
        sorties.signaler = [&c](const wikipedia::EvenementIndexation& e) {
            c.emettre("wikipedia-indexation", evenement_indexation_json(e));
        };
        sorties.noter = [](const std::string& ligne) { std::cerr << ligne << '\n'; };
        sorties.octets_libres = [](const fs::path& p) { return octets_libres(p); };
        try {
            wikipedia::indexer_archive(*etat, sorties, fichier);
        } catch (const Erreur& e) {
            return nlohmann::json(e.texte(Langue::francais));
        }
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("arreter_indexation_wikipedia", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        c.etat<EtatWikipedia>("wikipedia")->arret->store(true, std::memory_order_relaxed);
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
