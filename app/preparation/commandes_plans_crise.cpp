// Commands of the crisis plans: the travel modes, the plans of a place or of
// one scenario, a plan's save and one answer. The hazard context (sites,
// flood zones, relief) is prepared before the household lock; the reads, the
// checks and the one write run under it.
#include <memory>

#include "app/chemins/chemins.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/carte/relief.h"
#include "moteur/preparation/inondation.h"
#include "moteur/preparation/plans_crise.h"
#include "moteur/preparation/sites_risques.h"

namespace tarvik::app {

namespace {

using namespace preparation;

ContexteRisques contexte_risques(const ContexteCommande& c) {
    const auto chemins = c.etat<Chemins>("chemins");
    const auto relief = c.etat<carte::Relief>("relief");
    ContexteRisques risques;
    risques.sites = charger_sites_risques(chemins->donnees);
    risques.inondation = recherche_inondation(chemins->donnees);
    if (carte::contient_relief_hgt(relief->dossier)) {
        // One tile remembered for the whole command, in front of the shared cache.
        auto lecteur = std::make_shared<carte::LecteurRelief>(*relief);
        risques.relief = [relief, lecteur](double lon, double lat) { return lecteur->altitude(lat, lon); };
    }
    return risques;
}

PlanCrise lire_plan(const Arguments& arguments) {
    const Enregistrement e(arguments, "plan");
    PlanCrise p;
    p.habitation_id = e.requis<std::int64_t>("habitation_id");
    p.scenario = e.requis<std::string>("scenario");
    p.abri = e.requis<std::string>("abri");
    p.destination_id = e.optionnel<std::int64_t>("destination_id");
    p.destination_secours_id = e.optionnel<std::int64_t>("destination_secours_id");
    p.itineraire_id = e.optionnel<std::int64_t>("itineraire_id");
    p.itineraire_secours_id = e.optionnel<std::int64_t>("itineraire_secours_id");
    p.deplacement = e.requis<std::string>("deplacement");
    p.notes = e.requis<std::string>("notes");
    return p;
}

}  // namespace

void enregistrer_commandes_plans_crise(RegistreCommandes& registre) {
    registre.enregistrer("catalogue_plans_crise", Mode::synchrone,
                         [](const ContexteCommande&) -> Resultat { return catalogue_plans_crise_json(); });

    registre.enregistrer("plans_crise", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto habitation_id = c.arguments.requis<std::int64_t>("habitationId");
        const auto risques = contexte_risques(c);
        const auto bilans = sous_verrou_foyer(
            c, [&](base::Connexion& connexion) { return plans_crise_habitation(connexion, habitation_id, risques); });
        auto liste = nlohmann::ordered_json::array();
        for (const auto& b : bilans) liste.push_back(bilan_plan_crise_json(b));
        return liste;
    });

    registre.enregistrer("plan_crise", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto habitation_id = c.arguments.requis<std::int64_t>("habitationId");
        const auto scenario = c.arguments.requis<std::string>("scenario");
        const auto risques = contexte_risques(c);
        return bilan_plan_crise_json(sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return plan_crise_habitation(connexion, habitation_id, scenario, risques);
        }));
    });

    registre.enregistrer("enregistrer_plan_crise", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto plan = lire_plan(c.arguments);
        ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            ecrire_plan_crise(connexion, plan);
            return 0;
        });
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("repondre_plan_crise", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto habitation_id = c.arguments.requis<std::int64_t>("habitationId");
        const auto scenario = c.arguments.requis<std::string>("scenario");
        const auto cle = c.arguments.requis<std::string>("cle");
        const auto reponse = c.arguments.requis<std::string>("reponse");
        ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            repondre_question_plan(connexion, habitation_id, scenario, cle, reponse);
            return 0;
        });
        return nlohmann::json(nullptr);
    });
}

}  // namespace tarvik::app
