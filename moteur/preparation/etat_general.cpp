/*
 * Gathers the counts and sub-reports of the household summary into one EtatGeneral, then writes
 * that structure out as JSON. The calculation first synchronises the tasks, then reads the
 * household once into shared facts and reviews each place that has an id against them. Plain SQL
 * counts and calls to other modules fill in the rest. The expiry and equipment figures, which
 * depend on the facts and the day, are kept in the connection's memory and reused until the
 * generation or the day changes.
 */
#include "moteur/preparation/etat_general.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "moteur/calculs/ressources_foyer.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/sac_membre.h"
#include "moteur/foyer/taches.h"
#include "moteur/juridiction/revue_foyer.h"
#include "moteur/notifications/echeances.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/quantites.h"
#include "moteur/objets/stockage.h"
#include "moteur/preparation/regles_provisions.h"
#include "moteur/preparation/revue.h"

namespace tarvik::preparation {

namespace {

using json = nlohmann::ordered_json;

// The scenario id left out of the suggested risks. The query behind scenarios_choisis spells the
// same id out in its text, so the two must change together.
constexpr std::string_view socle = "socle";
constexpr std::int64_t horizon_jours = 30;

// What the home figures derive from the kept facts alone, for the facts'
// generation and the day.
struct FiguresGardees {
    // Zero stands for facts without a generation; figures computed from such facts are not kept.
    std::uint64_t generation = 0;
    std::int64_t jour = 0;
    std::uint64_t perimes = 0;
    std::uint64_t peremptions_30_jours = 0;
    objets::BilanEquipement equipement;
};

// For queries that give exactly one row, such as a bare count(*): the first column is read without
// checking that a row came, and the cast expects a value of zero or more.
std::uint64_t compter(base::Connexion& connexion, const char* sql) {
    auto r = connexion.preparer(sql);
    r.pas();
    return static_cast<std::uint64_t>(r.entier(0));
}

}  // namespace

bool adresse_principale(const std::vector<foyer::Habitation>& habitations) {
    // Needed before the fallback below, since front() on an empty vector is undefined.
    if (habitations.empty()) return false;
    const auto principal = std::find_if(habitations.begin(), habitations.end(),
                                        [](const foyer::Habitation& h) { return h.role == "principal"; });
    const auto& lieu = principal != habitations.end() ? *principal : habitations.front();
    return lieu.lat.has_value() || !est_blanc(lieu.adresse) || !est_blanc(lieu.commune);
}

EtatGeneral calculer_etat_general(base::Connexion& connexion,
                                  const CoucheRisques& sites_risques,
                                  const std::optional<RechercheInondation>& zones_inondables,
                                  const std::optional<RechercheInondation>& zones_aleas_us,
                                  const foyer::ServicesObjetsLieu* objets, const Horloge& horloge) {
    // The household is read once: every place's review, the due dates, the
    // resources and the equipment review share these.
    static_assert(horizon_jours == 30, "the shared due-date list looks 30 days ahead");
    // Every place's checklist first: brought up to date by a review after
    // the facts were read, it would send the next visit back to reading them.
    foyer::synchroniser_taches_des_lieux(connexion);
    // Held until the end of the function, because commun and habitations are references into what
    // it points to.
    const auto garde = lire_foyer_revue(connexion, objets, horloge);
    const FoyerRevue& commun = *garde;
    const auto& habitations = *commun.habitations;

    EtatGeneral e;
    e.habitations = habitations.size();
    // A household-wide finding counts once however many places report it.
    std::set<std::pair<std::int64_t, std::string>> prioritaires;
    for (const auto& lieu : habitations) {
        // A place without an id cannot be reviewed, but it is still included in the habitations
        // count above.
        if (!lieu.id) continue;
        const auto bilan = verifier_preparation(connexion, *lieu.id, commun, sites_risques, zones_inondables,
                                                zones_aleas_us, objets, horloge);
        // Counted per place, unlike the priority findings: the same scenario suggested at two
        // places adds 2.
        for (const auto& s : bilan.scenarios)
            if (s.propose && !s.actif && s.scenario->id != socle) ++e.risques_proposes;
        // A finding about the place is filed under the place's id, any other under 0. Two places
        // that both report the same place finding give two pairs, while a household finding
        // reported by both gives the single pair (0, key).
        for (const auto& r : bilan.recommandations)
            if (r.niveau == objets::NiveauRecommandation::prioritaire)
                prioritaires.emplace(r.theme == objets::ThemeRecommandation::lieu ? *lieu.id : 0, r.cle);
    }
    e.prioritaires = prioritaires.size();
    e.adresse_principale = adresse_principale(habitations);

    {
        // count(fait_le) skips NULL, so one query gives both the total and the tasks with a
        // completion value.
        auto r = connexion.preparer("SELECT count(*), count(fait_le) FROM taches");
        r.pas();
        e.taches_total = static_cast<std::uint64_t>(r.entier(0));
        e.taches_faites = static_cast<std::uint64_t>(r.entier(1));
    }

    const auto jour = objets::jours_depuis_epoque(horloge);
    FiguresGardees figures_lues;
    // Without a generation there is nothing to tell stale figures by, so the local object is used
    // and the kept one is neither read nor overwritten.
    auto& figures = commun.generation ? connexion.memoire<FiguresGardees>() : figures_lues;
    // The day is part of the test because the days remaining change at midnight even when no fact
    // does.
    if (!commun.generation || figures.generation != commun.generation || figures.jour != jour) {
        // This also sets both counters back to zero; the increments below would otherwise add to
        // the previous figures.
        figures = FiguresGardees{commun.generation, jour};
        // Both lists already leave out what is due after the horizon.
        const auto compter_jours = [&](std::int64_t jours) {
            // An item due today has 0 days left and is not yet expired: -1 goes to perimes, 0 and
            // 30 go to peremptions_30_jours.
            ++(jours < 0 ? figures.perimes : figures.peremptions_30_jours);
        };
        for (const auto& l : commun.echeances) compter_jours(l.jours_restants);
        for (const auto jours : objets::jours_avant_peremptions(*commun.objets, horizon_jours, horloge))
            compter_jours(jours);
        figures.equipement = objets::evaluer_equipement(connexion, commun.membres, *commun.objets, commun.articles);
        // The detailed needs are not part of the JSON, so they are dropped before the result is
        // kept and copied.
        figures.equipement.besoins.clear();
    }
    e.perimes = figures.perimes;
    e.peremptions_30_jours = figures.peremptions_30_jours;

    // Counts rows, not distinct scenarios: one scenario chosen for two places counts twice.
    e.scenarios_choisis = compter(connexion, "SELECT count(*) FROM habitation_scenarios WHERE scenario != 'socle'");

    // A bag with every item packed but not the water its list asks for is
    // not complete.
    const auto eau_courte = foyer::membres_eau_courte(connexion, horloge);
    for (const auto& s : etat_sacs_plan_crise(connexion)) {
        if (s.articles == 0) continue;
        ++e.sacs_commences;
        // The two tests here and below are independent, so a bag can be both complete and due for
        // a check.
        if (s.manquants == 0 && !eau_courte.contains(s.membre_id)) ++e.sacs_complets;
        if (s.a_verifier) ++e.sacs_a_verifier;
    }

    e.equipement = figures.equipement;
    e.membres = commun.membres.size();
    e.autonomie = commun.autonomie;
    e.operation = foyer::lire_operation_en_cours(connexion);
    e.plan = bilan_plan_familial(connexion);
    e.plans_crise = resume_plans_crise(connexion, habitations);

    // In byte order, each once: a set, since thousands of records name a few categories.
    auto categories = juridiction::categories_en_stock(std::vector(commun.ressources));
    const std::set<std::string> distinctes(std::make_move_iterator(categories.begin()),
                                           std::make_move_iterator(categories.end()));
    e.categories_stock.assign(distinctes.begin(), distinctes.end());
    return e;
}

// ordered_json keeps insertion order, so the order of these assignments is the order of the keys
// in the answer.
json etat_general_json(const EtatGeneral& e) {
    json j;
    j["habitations"] = e.habitations;
    j["adresse_principale"] = e.adresse_principale;
    j["risques_proposes"] = e.risques_proposes;
    j["taches_faites"] = e.taches_faites;
    j["taches_total"] = e.taches_total;
    j["perimes"] = e.perimes;
    j["peremptions_30_jours"] = e.peremptions_30_jours;
    j["membres"] = e.membres;
    j["autonomie"] = notifications::autonomie_foyer_en_json(e.autonomie);
    j["operation"] = foyer::serialiser_operation_en_cours(e.operation);
    j["prioritaires"] = e.prioritaires;
    j["scenarios_choisis"] = e.scenarios_choisis;
    j["sacs_commences"] = e.sacs_commences;
    j["sacs_complets"] = e.sacs_complets;
    j["sacs_a_verifier"] = e.sacs_a_verifier;
    j["categories_stock"] = e.categories_stock;
    j["plan"] = bilan_plan_familial_json(e.plan);
    j["plans_crise"] = resume_plans_crise_json(e.plans_crise);
    j["equipement"] = {{"niveau", e.equipement.niveau},
                       {"indispensables", e.equipement.indispensables},
                       {"indispensables_couverts", e.equipement.indispensables_couverts},
                       {"conduites", e.equipement.conduites},
                       {"conduites_choisies", e.equipement.conduites_choisies}};
    return j;
}

}  // namespace tarvik::preparation
