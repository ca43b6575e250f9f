// Crisis plan records: readers, checked writers, progress and JSON.
#include "moteur/preparation/plans_crise.h"

#include <algorithm>
#include <map>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/taches.h"
#include "moteur/preparation/verification_plans.h"

namespace tarvik::preparation {

namespace {

using nlohmann::ordered_json;

struct Deplacement {
    std::string_view id, libelle;
};
constexpr Deplacement deplacements[] = {{"pied", "À pied"}, {"velo", "À vélo"}, {"voiture", "En voiture"}};

template <class T>
ordered_json ou_nul(const std::optional<T>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

ordered_json position_json(const std::optional<foyer::Position>& p) {
    return p ? ordered_json::array({(*p)[0], (*p)[1]}) : ordered_json(nullptr);
}

ordered_json constats_json(const std::vector<Constat>& constats) {
    auto j = ordered_json::array();
    for (const auto& c : constats) j.push_back(constat_json(c));
    return j;
}

const ScenarioTerritoire& exiger_scenario(Territoire t, std::string_view scenario) {
    const ScenarioTerritoire* s = trouver_scenario(t, scenario);
    if (!s)
        throw message_bilingue("Scénario inconnu : " + extrait_pour_message(scenario),
                               "Unknown scenario: " + extrait_pour_message(scenario));
    return *s;
}

void lier_ou_nul(base::Requete& r, int i, const std::optional<std::int64_t>& v) {
    if (v) r.lier(i, *v);
    else r.lier_nul(i);
}

std::optional<std::int64_t> entier_ou_nul(base::Requete& r, int c) {
    if (r.est_nul(c)) return std::nullopt;
    return r.entier(c);
}

}  // namespace

PlanCrise lire_plan_crise(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario) {
    PlanCrise p;
    p.habitation_id = habitation_id;
    p.scenario = std::string(scenario);
    auto r = connexion.preparer(
        "SELECT abri, destination_id, destination_secours_id, itineraire_id, itineraire_secours_id, deplacement, notes "
        "FROM plans_crise WHERE habitation_id = ?1 AND scenario = ?2");
    r.lier(1, habitation_id).lier(2, scenario);
    if (r.pas()) {
        p.abri = r.texte(0);
        p.destination_id = entier_ou_nul(r, 1);
        p.destination_secours_id = entier_ou_nul(r, 2);
        p.itineraire_id = entier_ou_nul(r, 3);
        p.itineraire_secours_id = entier_ou_nul(r, 4);
        p.deplacement = r.texte(5);
        p.notes = r.texte(6);
    }
    return p;
}

std::vector<QuestionReponse> questions_plan_crise(base::Connexion& connexion, std::int64_t habitation_id,
                                                  std::string_view scenario) {
    std::map<std::string, std::string, std::less<>> reponses;
    auto r = connexion.preparer("SELECT cle, reponse FROM plans_crise_reponses WHERE habitation_id = ?1 AND scenario = ?2");
    r.lier(1, habitation_id).lier(2, scenario);
    while (r.pas()) reponses.emplace(r.texte(0), r.texte(1));
    std::vector<QuestionReponse> questions;
    for (const auto& q : tables_plans_crise(foyer::territoire_du_foyer(connexion)).questions) {
        if (q.scenario != scenario) continue;
        const auto it = reponses.find(q.cle);
        questions.push_back({q, it == reponses.end() ? std::nullopt : std::optional<std::string>(it->second)});
    }
    return questions;
}

std::pair<std::int64_t, std::int64_t> avancement_plan_crise(const GuideScenario& guide, const PlanCrise& plan,
                                                            const std::vector<QuestionReponse>& questions) {
    std::int64_t faits = 0, total = 0;
    const auto etape = [&](bool fait) {
        ++total;
        if (fait) ++faits;
    };
    if (guide.abri) etape(!est_blanc(plan.abri));
    if (guide.lieux) {
        etape(plan.destination_id.has_value());
        etape(!plan.deplacement.empty());
    }
    if (guide.parcours) {
        etape(plan.destination_secours_id.has_value());
        etape(plan.itineraire_id.has_value());
        etape(plan.itineraire_secours_id.has_value());
    }
    for (const auto& q : questions) etape(q.reponse && !est_blanc(*q.reponse));
    return {faits, total};
}

BilanPlanCrise plan_crise_habitation(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario,
                                     const ContexteRisques& risques) {
    const auto& entree = exiger_scenario(foyer::territoire_du_foyer(connexion), scenario);
    const auto habitation = foyer::exiger_habitation(connexion, habitation_id);
    return verifier_plan_crise(connexion, habitation, entree, contexte_plan_crise(connexion, habitation, risques));
}

std::vector<BilanPlanCrise> plans_crise_habitation(base::Connexion& connexion, std::int64_t habitation_id,
                                                   const ContexteRisques& risques) {
    const auto habitation = foyer::exiger_habitation(connexion, habitation_id);
    const auto retenus = foyer::scenarios_habitation(connexion, habitation_id);
    const auto contexte = contexte_plan_crise(connexion, habitation, risques);
    std::vector<BilanPlanCrise> bilans;
    for (const auto& s : contexte.profil->scenarios)
        if (std::find(retenus.begin(), retenus.end(), s.id) != retenus.end())
            bilans.push_back(verifier_plan_crise(connexion, habitation, s, contexte));
    return bilans;
}

ResumePlansCrise resume_plans_crise(base::Connexion& connexion, const std::vector<foyer::Habitation>& habitations) {
    const auto territoire = foyer::territoire_du_foyer(connexion);
    ResumePlansCrise resume;
    for (const auto& lieu : habitations) {
        if (!lieu.id) continue;
        const auto retenus = foyer::scenarios_habitation(connexion, *lieu.id);
        if (retenus.empty()) continue;
        for (const auto& s : scenarios_du_territoire(territoire)) {
            if (std::find(retenus.begin(), retenus.end(), s.id) == retenus.end()) continue;
            const auto* guide = trouver_guide(territoire, s.id);
            if (!guide) continue;
            const auto [faits, demandes] = avancement_plan_crise(*guide, lire_plan_crise(connexion, *lieu.id, s.id),
                                                                 questions_plan_crise(connexion, *lieu.id, s.id));
            ++resume.total;
            if (faits != 0) ++resume.commences;
            if (faits == demandes) ++resume.prets;
            if (faits < demandes && !resume.suivant)
                resume.suivant = PlanSuivant{*lieu.id, lieu.nom, std::string(s.id), std::string(s.titre)};
        }
    }
    return resume;
}

ordered_json resume_plans_crise_json(const ResumePlansCrise& r) {
    ordered_json suivant = nullptr;
    if (r.suivant)
        suivant = {{"habitation_id", r.suivant->habitation_id},
                   {"habitation", r.suivant->habitation},
                   {"scenario", r.suivant->scenario},
                   {"titre", r.suivant->titre}};
    return {{"total", r.total}, {"prets", r.prets}, {"commences", r.commences}, {"suivant", std::move(suivant)}};
}

void ecrire_plan_crise(base::Connexion& connexion, const PlanCrise& plan) {
    exiger_scenario(foyer::territoire_du_foyer(connexion), plan.scenario);
    if (!foyer::habitation_existe(connexion, plan.habitation_id)) throw foyer::refus_habitation_introuvable();
    if (!plan.deplacement.empty() &&
        std::none_of(std::begin(deplacements), std::end(deplacements), [&](const auto& d) { return d.id == plan.deplacement; }))
        throw message_bilingue("Façon de se déplacer inconnue : " + extrait_pour_message(plan.deplacement),
                               "Unknown way of getting there: " + extrait_pour_message(plan.deplacement));
    for (const auto& id : {plan.destination_id, plan.destination_secours_id}) {
        if (!id) continue;
        auto q = connexion.preparer("SELECT count(*) > 0 FROM plan_rendez_vous WHERE id = ?1");
        q.lier(1, *id);
        if (!q.pas() || q.entier(0) == 0) throw message_bilingue("Point de convergence introuvable.", "Meeting place not found.");
    }
    for (const auto& id : {plan.itineraire_id, plan.itineraire_secours_id}) {
        if (!id) continue;
        if (foyer::lire_element_carte(connexion, *id).genre != "trace")
            throw message_bilingue("Un itinéraire est un tracé de la carte.", "A route is a track drawn on the map.");
    }
    auto r = connexion.preparer(
        "INSERT INTO plans_crise (habitation_id, scenario, abri, destination_id, destination_secours_id, itineraire_id, "
        "itineraire_secours_id, deplacement, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
        "ON CONFLICT (habitation_id, scenario) DO UPDATE SET abri = excluded.abri, destination_id = excluded.destination_id, "
        "destination_secours_id = excluded.destination_secours_id, itineraire_id = excluded.itineraire_id, "
        "itineraire_secours_id = excluded.itineraire_secours_id, deplacement = excluded.deplacement, notes = excluded.notes");
    r.lier(1, plan.habitation_id).lier(2, plan.scenario).lier(3, rogner_blancs(plan.abri));
    lier_ou_nul(r, 4, plan.destination_id);
    lier_ou_nul(r, 5, plan.destination_secours_id);
    lier_ou_nul(r, 6, plan.itineraire_id);
    lier_ou_nul(r, 7, plan.itineraire_secours_id);
    r.lier(8, plan.deplacement).lier(9, rogner_blancs(plan.notes));
    foyer::sous_secure_delete(connexion, [&] { r.pas(); });
}

void repondre_question_plan(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario,
                            std::string_view cle, std::string_view reponse) {
    if (!trouver_question(foyer::territoire_du_foyer(connexion), scenario, cle)) {
        const std::string cite = extrait_pour_message(scenario) + "/" + extrait_pour_message(cle);
        throw message_bilingue("Question inconnue : " + cite, "Unknown question: " + cite);
    }
    if (!foyer::habitation_existe(connexion, habitation_id)) throw foyer::refus_habitation_introuvable();
    const auto texte = rogner_blancs(reponse);
    auto r = connexion.preparer(
        texte.empty() ? "DELETE FROM plans_crise_reponses WHERE habitation_id = ?1 AND scenario = ?2 AND cle = ?3"
                      : "INSERT INTO plans_crise_reponses (habitation_id, scenario, cle, reponse) VALUES (?1, ?2, ?3, ?4) "
                        "ON CONFLICT (habitation_id, scenario, cle) DO UPDATE SET reponse = excluded.reponse");
    r.lier(1, habitation_id).lier(2, scenario).lier(3, cle);
    if (!texte.empty()) r.lier(4, texte);
    foyer::sous_secure_delete(connexion, [&] { r.pas(); });
}

ordered_json catalogue_plans_crise_json() {
    auto liste = ordered_json::array();
    for (const auto& d : deplacements) liste.push_back({{"id", d.id}, {"libelle", d.libelle}});
    return {{"deplacements", std::move(liste)}};
}

ordered_json plan_crise_json(const PlanCrise& p) {
    ordered_json j;
    j["habitation_id"] = p.habitation_id;
    j["scenario"] = p.scenario;
    j["abri"] = p.abri;
    j["destination_id"] = ou_nul(p.destination_id);
    j["destination_secours_id"] = ou_nul(p.destination_secours_id);
    j["itineraire_id"] = ou_nul(p.itineraire_id);
    j["itineraire_secours_id"] = ou_nul(p.itineraire_secours_id);
    j["deplacement"] = p.deplacement;
    j["notes"] = p.notes;
    return j;
}

ordered_json point_plan_json(const PointPlan& p) {
    ordered_json j;
    j["id"] = p.id;
    j["nom"] = p.nom;
    j["niveau"] = p.niveau;
    j["libelle_niveau"] = p.libelle_niveau;
    j["position"] = position_json(p.position);
    j["distance_km"] = ou_nul(p.distance_km);
    j["denivele_m"] = ou_nul(p.denivele_m);
    j["accueil"] = ou_nul(p.accueil);
    j["trajet_fait_le"] = ou_nul(p.trajet_fait_le);
    j["constats"] = constats_json(p.constats);
    j["menace"] = p.menace;
    return j;
}

ordered_json itineraire_plan_json(const ItinerairePlan& i) {
    ordered_json j;
    j["id"] = i.id;
    j["nom"] = i.nom;
    j["resume"] = i.resume;
    j["longueur_km"] = i.longueur_km;
    j["arrivee"] = position_json(i.arrivee);
    j["constats"] = constats_json(i.constats);
    j["menace"] = i.menace;
    return j;
}

ordered_json bilan_plan_crise_json(const BilanPlanCrise& b) {
    ordered_json j;
    j["scenario"] = foyer::scenario_en_json(b.scenario);
    j["guide"] = guide_scenario_json(b.guide);
    j["plan"] = plan_crise_json(b.plan);
    auto questions = ordered_json::array();
    for (const auto& q : b.questions) {
        ordered_json e;
        e["scenario"] = q.question.scenario;
        e["cle"] = q.question.cle;
        e["theme"] = q.question.theme;
        e["texte"] = q.question.texte;
        e["source"] = source_reference_json(q.question.source);
        e["reponse"] = ou_nul(q.reponse);
        questions.push_back(std::move(e));
    }
    j["questions"] = std::move(questions);
    auto points = ordered_json::array();
    for (const auto& p : b.points) points.push_back(point_plan_json(p));
    j["points"] = std::move(points);
    auto itineraires = ordered_json::array();
    for (const auto& i : b.itineraires) itineraires.push_back(itineraire_plan_json(i));
    j["itineraires"] = std::move(itineraires);
    j["alertes"] = constats_json(b.alertes);
    j["faits"] = b.faits;
    j["total"] = b.total;
    return j;
}

}  // namespace tarvik::preparation
