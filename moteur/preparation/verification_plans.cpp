// Points, routes, alerts and progress of one crisis plan.
#include "moteur/preparation/verification_plans.h"

#include <algorithm>
#include <tuple>

#include "moteur/commun/erreur.h"
#include "moteur/preparation/formulation.h"

namespace tarvik::preparation {

namespace {

using foyer::Position;
using nlohmann::ordered_json;

// Unknown and informative findings do not count, and an empty list is no threat.
bool menace(const std::vector<Constat>& constats) {
    return std::any_of(constats.begin(), constats.end(), [](const Constat& c) { return c.etat == EtatConstat::menace; });
}

// The order of the findings decides which one an alert quotes. The pointer leads into the caller's
// vector and is valid only while that vector is unchanged.
const Constat* premiere_menace(const std::vector<Constat>& constats) {
    const auto it = std::find_if(constats.begin(), constats.end(), [](const Constat& c) { return c.etat == EtatConstat::menace; });
    return it == constats.end() ? nullptr : &*it;
}

// Words findings for one territory: French when `fr` is set, English for the two others. The
// territory itself serves to choose the guide that `cite` refers to.
struct Redaction {
    bool fr;
    Territoire territoire;
    // Both sentences are built by the caller and one is kept. The key and the values stay at their
    // defaults, for the caller to fill in.
    Constat operator()(EtatConstat etat, std::string texte_fr, std::string texte_en) const {
        Constat c;
        c.etat = etat;
        c.texte = fr ? std::move(texte_fr) : std::move(texte_en);
        return c;
    }
    Constat cite(EtatConstat etat, std::string texte_fr, std::string texte_en, int page) const {
        auto c = (*this)(etat, std::move(texte_fr), std::move(texte_en));
        c.source = guide_preparation(territoire, page);
        return c;
    }
    // Words meant to be placed inside a sentence, after "point" or "itinéraire" in French and
    // before the noun in English.
    std::string libelle(bool secours) const {
        return fr ? (secours ? "de secours" : "principal") : (secours ? "backup" : "main");
    }
};

// Null both for an id that was never chosen and for one that is no longer in the list. Callers
// that must tell the two apart test the id first.
template <class T>
const T* par_id(const std::vector<T>& liste, std::optional<std::int64_t> id) {
    if (!id) return nullptr;
    const auto it = std::find_if(liste.begin(), liste.end(), [&](const T& t) { return t.id == *id; });
    return it == liste.end() ? nullptr : &*it;
}

// Takes the main point, then the backup. It reads the plan, the guide and the points of `b` but
// never `b.alertes`, which lets the caller pass that same vector as `alertes`.
void alertes_points(const BilanPlanCrise& b, const Redaction& r, std::vector<Constat>& alertes) {
    for (const bool secours : {false, true}) {
        const auto id = secours ? b.plan.destination_secours_id : b.plan.destination_id;
        if (!id) continue;
        const auto label = r.libelle(secours);
        const PointPlan* p = par_id(b.points, id);
        if (!p) {
            // The points are filled only for a guide with `lieux`. Without this test, a guide that
            // has none would report each chosen point as gone.
            if (b.guide.lieux)
                alertes.push_back(r(EtatConstat::menace,
                                    "Le point " + label + " n'est plus prévu depuis ce lieu dans le plan familial.",
                                    "The " + label + " meeting place is no longer planned from this home in the family plan."));
            continue;
        }
        // One alert per point, on its first threat. The other threats remain in the point's own
        // findings.
        if (const Constat* m = premiere_menace(p->constats)) {
            const auto raison = minuscule_initiale(m->texte);
            auto a = r.cite(EtatConstat::menace,
                            "« " + p->nom + " », point " + label + " : " + raison +
                                ". Choisissez un point plus sûr que le lieu pour ce risque.",
                            "“" + p->nom + "”, " + label + " meeting place: " + raison +
                                ". Choose a place that is safer than home for this hazard.",
                            26);
            // The alert gets a key only when the quoted finding has one. The values are filled
            // either way, with a null `cle` for a finding without a key.
            if (!m->cle.empty()) a.cle = "alerte-point-menace";
            a.valeurs = {{"point", p->nom},
                         {"secours", secours},
                         {"constat", {{"cle", m->cle.empty() ? ordered_json(nullptr) : ordered_json(m->cle)},
                                      {"valeurs", m->valeurs}}}};
            alertes.push_back(std::move(a));
        }
        // Independent of the threat above: a threatened point that was never travelled to gives
        // two alerts.
        if (!p->trajet_fait_le)
            alertes.push_back(r.cite(EtatConstat::info,
                                     "Trajet jamais fait jusqu'à « " + p->nom + " » : faites-le au moins une fois avec le foyer.",
                                     "Trip to “" + p->nom + "” never practiced: make it at least once with the household.", 18));
    }
    // The first test is needed because two empty optionals compare equal, so a plan with no point
    // chosen would otherwise trigger this alert.
    if (b.plan.destination_id && b.plan.destination_id == b.plan.destination_secours_id)
        alertes.push_back(r(EtatConstat::info,
                            "Le point de secours est le même que le point principal : choisissez-en un autre, au cas où le "
                            "premier serait inaccessible.",
                            "The backup meeting place is the same as the main one: choose another in case the first cannot "
                            "be reached."));
}

// Follows the same steps as `alertes_points` for the routes, then compares each route's end with
// the meeting place it should lead to. It does not read `b.alertes` either.
void alertes_itineraires(const BilanPlanCrise& b, const Redaction& r, std::vector<Constat>& alertes) {
    for (const bool secours : {false, true}) {
        const auto id = secours ? b.plan.itineraire_secours_id : b.plan.itineraire_id;
        if (!id) continue;
        const auto label = r.libelle(secours);
        const ItinerairePlan* it = par_id(b.itineraires, id);
        if (!it) {
            // As with the points, routes are filled only for a guide with `parcours`, so an absent
            // route means a deletion only there.
            if (b.guide.parcours)
                alertes.push_back(r(EtatConstat::menace, "L'itinéraire " + label + " a été supprimé de la carte.",
                                    "The " + label + " route was deleted from the map."));
            continue;
        }
        if (const Constat* m = premiere_menace(it->constats)) {
            const auto raison = minuscule_initiale(m->texte);
            alertes.push_back(r.cite(EtatConstat::menace, "« " + it->nom + " », itinéraire " + label + " : " + raison + ".",
                                     "“" + it->nom + "”, " + label + " route: " + raison + ".", 27));
        }
        // The backup route is measured against the backup point when one is chosen, else against
        // the main point. The main route is always measured against the main point.
        const auto destination = secours && b.plan.destination_secours_id ? b.plan.destination_secours_id : b.plan.destination_id;
        const PointPlan* p = par_id(b.points, destination);
        // The comparison is skipped without an alert when the point is not in the list, has no
        // position, or the route has no known end.
        if (p && it->arrivee && p->position) {
            const double d = distance_haversine_km((*it->arrivee)[0], (*it->arrivee)[1], (*p->position)[0], (*p->position)[1]);
            // A gap of exactly 1 km is accepted. At 1.4 km the French text receives 1.4 in
            // kilometres, and the English formatter receives 1400 in metres.
            if (d > 1.0)
                alertes.push_back(r(EtatConstat::info,
                                    "L'itinéraire " + label + " s'arrête à " + texte_km(d) + " km de « " + p->nom + " ».",
                                    "The " + label + " route ends " + quantite_unites_us(GenreUs::longueur, d * 1000) +
                                        " from “" + p->nom + "”."));
        }
    }
    // As for the points, two unset routes must not count as the same one.
    if (b.plan.itineraire_id && b.plan.itineraire_id == b.plan.itineraire_secours_id)
        alertes.push_back(r(EtatConstat::info,
                            "L'itinéraire de secours est le même que le principal : tracez-en un autre, par d'autres routes.",
                            "The backup route is the same as the main one: draw another one, on other roads."));
}

}  // namespace

// Reads once what does not depend on the scenario, so that one context can serve several plans of
// the same place. It keeps a pointer to `risques`, which the caller must keep alive as long as the
// context.
ContextePlanCrise contexte_plan_crise(base::Connexion& connexion, const foyer::Habitation& habitation,
                                      const ContexteRisques& risques) {
    ContextePlanCrise c;
    // Longitude first, and both are required: with one missing the home counts as unknown.
    if (habitation.lon && habitation.lat) c.domicile = Position{*habitation.lon, *habitation.lat};
    // A meeting place tied to no home belongs to every home. One tied to another home is left out.
    for (auto& v : lire_plan_familial(connexion).rendez_vous)
        if (!v.rendez_vous.habitation_id || v.rendez_vous.habitation_id == habitation.id) c.rendez_vous.push_back(std::move(v));
    for (auto& e : foyer::lire_elements_carte(connexion))
        if (e.genre == "trace") c.traces.push_back(std::move(e));
    // Traces of category "itineraire" come first, and both groups keep the order in which they
    // were read. The others are moved back, not removed.
    std::stable_partition(c.traces.begin(), c.traces.end(), [](const foyer::ElementCarte& e) { return e.categorie == "itineraire"; });
    c.profil = &profil_territoire(foyer::territoire_du_foyer(connexion));
    c.risques = &risques;
    return c;
}

// The home may be unknown: the point is then checked without a distance, and `verifier_point_plan`
// receives an empty home.
PointPlan points_plan_crise(const RendezVousDetaille& d, std::string_view scenario, const ContextePlanCrise& contexte) {
    const auto& v = d.rendez_vous;
    PointPlan p;
    p.id = v.id.value_or(0);
    p.nom = v.nom;
    p.niveau = v.niveau;
    p.libelle_niveau = d.libelle_niveau;
    if (d.element) p.position = d.element->position;
    p.accueil = d.accueil;
    p.trajet_fait_le = v.trajet_fait_le;
    const Territoire t = contexte.profil->code;
    if (p.position) {
        if (contexte.domicile)
            p.distance_km = distance_haversine_km((*contexte.domicile)[0], (*contexte.domicile)[1], (*p.position)[0], (*p.position)[1]);
        auto verification = verifier_point_plan(std::string(scenario), contexte.domicile, *p.position, *contexte.risques, t);
        p.constats = std::move(verification.constats);
        // Left unset when the relief is unknown, so that it is not mistaken for a height
        // difference of 0.
        if (verification.relief_connu) p.denivele_m = verification.denivele;
    } else {
        // The finding is unknown, not a threat, so `menace` stays false for a point without a
        // position.
        p.constats.push_back(Redaction{t == Territoire::france, t}(
            EtatConstat::inconnu, "Position inconnue : reliez ce point à un élément de la carte pour le vérifier",
            "Unknown location: link this place to an item on the map to check it"));
    }
    p.menace = menace(p.constats);
    return p;
}

// Points and routes must be filled before the alerts, which look the chosen ids up in them. A
// scenario without a guide throws before anything is read from the database.
BilanPlanCrise verifier_plan_crise(base::Connexion& connexion, const foyer::Habitation& habitation,
                                   const ScenarioTerritoire& scenario, const ContextePlanCrise& contexte) {
    const Territoire t = contexte.profil->code;
    const GuideScenario* guide = trouver_guide(t, scenario.id);
    if (!guide)
        throw message_bilingue("Aucun guide pour le scénario " + std::string(scenario.id),
                               "No guide for the scenario " + std::string(scenario.id));
    BilanPlanCrise b{scenario, *guide, lire_plan_crise(connexion, habitation.id.value_or(0), scenario.id),
                     questions_plan_crise(connexion, habitation.id.value_or(0), scenario.id)};
    if (guide->lieux)
        for (const auto& v : contexte.rendez_vous) b.points.push_back(points_plan_crise(v, scenario.id, contexte));
    // Each trace is checked, whatever its category and whether or not the plan has chosen it.
    if (guide->parcours)
        for (const auto& trace : contexte.traces) {
            auto v = verifier_itineraire_plan(std::string(scenario.id), trace, contexte.domicile, *contexte.risques, t);
            // The findings are moved into the route here, so its threat mark must be computed from
            // `it.constats` and no longer from `v`.
            ItinerairePlan it{trace.id.value_or(0), trace.nom, trace.notes, v.longueur_km, v.arrivee, std::move(v.constats)};
            it.menace = menace(it.constats);
            b.itineraires.push_back(std::move(it));
        }

    const Redaction r{t == Territoire::france, t};
    if (guide->lieux && !contexte.domicile)
        b.alertes.push_back(r(EtatConstat::inconnu,
                              "Position du lieu inconnue : les points et les itinéraires ne sont pas comparés au lieu.",
                              "Home location unknown: meeting places and routes are not compared with it."));
    alertes_points(b, r, b.alertes);
    alertes_itineraires(b, r, b.alertes);
    // The text and source come ready from the guide, without passing through `Redaction`.
    if (b.plan.deplacement == "voiture" && guide->sans_voiture) {
        Constat c;
        c.etat = EtatConstat::menace;
        c.texte = guide->sans_voiture->texte;
        c.source = guide->sans_voiture->source;
        b.alertes.push_back(std::move(c));
    }
    std::tie(b.faits, b.total) = avancement_plan_crise(*guide, b.plan, b.questions);
    return b;
}

}  // namespace tarvik::preparation
