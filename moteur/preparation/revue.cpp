/*
 * Runs the preparation review of a place and writes its result as JSON. Callers either review one
 * place, with the household facts read here or handed in, or obtain a callable that reviews
 * whichever place it is given; these paths meet in `revue_du_lieu`. That function brings the
 * checklist up to date, fills a `ContexteRevue`, then passes it through the rule sets, which
 * append to one shared list sorted at the end. The order of the steps matters, because the
 * exposures feed the scenario summaries and the household rules. The context holds plain pointers
 * to the connection, clock and household facts, so these must stay alive during the review.
 */
#include "moteur/preparation/revue.h"

#include <algorithm>
#include <cmath>

#include "moteur/calculs/hypotheses.h"
#include "moteur/calculs/ressources_foyer.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/aides.h"
#include "moteur/preparation/expositions.h"
#include "moteur/preparation/regles_foyer.h"
#include "moteur/preparation/regles_lieu.h"
#include "moteur/preparation/regles_provisions.h"
#include "moteur/preparation/resume_scenarios.h"

namespace tarvik::preparation {

namespace {

using json = nlohmann::ordered_json;


json echeance_json(const std::optional<ProchaineEcheance>& e) {
    if (!e) return nullptr;
    return {{"prochain", e->prochain}, {"jours_restants", e->jours_restants}};
}

// The review; `peremptions_objets`: see `ContexteRevue`.
BilanPreparation revue_du_lieu(base::Connexion& connexion, std::int64_t habitation_id, const FoyerRevue& commun,
                               const CoucheRisques& couche, const std::optional<RechercheInondation>& zones_inondables,
                               const std::optional<RechercheInondation>& zones_aleas_us,
                               const foyer::ServicesObjetsLieu* objets, const Horloge& horloge,
                               bool peremptions_objets);

}  // namespace

// A task that is not on the checklist gives the same answer as one not yet done: false.
bool ContexteRevue::tache_faite(std::string_view scenario, std::string_view cle) const {
    return std::any_of(taches.begin(), taches.end(), [&](const foyer::Tache& t) {
        return t.scenario == scenario && t.cle == cle && t.fait_le.has_value();
    });
}

bool ContexteRevue::scenario_retenu(std::string_view scenario) const {
    return std::find(scenarios_retenus.begin(), scenarios_retenus.end(), scenario) != scenarios_retenus.end();
}

// A scenario already retained leads to the checklist, with no target; otherwise the action carries
// the scenario's id so that it can be retained.
objets::ActionRecommandation ContexteRevue::action_scenario(std::string_view scenario) const {
    using G = objets::ActionRecommandation::Genre;
    if (scenario_retenu(scenario)) return {G::checklist, {}};
    return {G::scenario, scenario};
}

objets::SourceRecommandation source_guide(foyer::Territoire territoire, int page) {
    const auto s = guide_preparation(territoire, page);
    return {s.document, s.libelle, s.page, s.article};
}

// `valeurs` is left at its default, so a rule with figures or names to attach sets it on the
// result. Source and action may both be absent.
Recommandation nouvelle_recommandation(objets::ThemeRecommandation theme, objets::NiveauRecommandation niveau,
                                       std::string cle, std::string texte,
                                       std::optional<objets::SourceRecommandation> source,
                                       std::optional<objets::ActionRecommandation> action) {
    Recommandation r;
    r.cle = std::move(cle);
    r.theme = theme;
    r.niveau = niveau;
    r.texte = std::move(texte);
    r.source = source;
    r.action = action;
    return r;
}

// The facts come back shared and read-only: a caller keeps the pointer for as long as a review
// reads from them.
std::shared_ptr<const FoyerRevue> lire_foyer_revue(base::Connexion& connexion,
                                                   const foyer::ServicesObjetsLieu* objets, const Horloge& horloge,
                                                   notifications::ObjetsDesFaits lus) {
    // The facts the general state and the notification engine read, from
    // the same reader: a rule never sees less on one path than on another.
    return notifications::faits_foyer_memorises(connexion, objets, true, horloge, lus);
}

BilanPreparation verifier_preparation(base::Connexion& connexion, std::int64_t habitation_id,
                                      const CoucheRisques& sites_risques,
                                      const std::optional<RechercheInondation>& zones_inondables,
                                      const std::optional<RechercheInondation>& zones_aleas_us,
                                      const foyer::ServicesObjetsLieu* objets, const Horloge& horloge) {
    // The place first: an unknown one is refused before the household is read.
    if (!foyer::habitation_existe(connexion, habitation_id)) throw foyer::refus_habitation_introuvable();
    // Its checklist first: brought up to date by the review after the facts
    // were read, it would send the next request back to reading them.
    foyer::synchroniser_taches(connexion, habitation_id);
    // One place: the other places' objects are left unread.
    const auto commun = lire_foyer_revue(connexion, objets, horloge, notifications::ObjetsDesFaits::lieux_principaux);
    // The local `commun` owns a share of the facts until the review returns, which the context
    // needs since it stores only their address.
    return verifier_preparation(connexion, habitation_id, *commun, sites_risques, zones_inondables, zones_aleas_us,
                                objets, horloge);
}

notifications::RevuePreparation revues_des_lieux(std::optional<std::vector<SiteRisque>> sites_risques,
                                                 std::optional<RechercheInondation> zones_inondables,
                                                 std::optional<RechercheInondation> zones_aleas_us,
                                                 const foyer::ServicesObjetsLieu* objets, const Horloge& horloge) {
    // The site list is moved into `couche` once and serves each call, and the flood lookups are
    // copied in. The clock is captured by reference and `objets` as a pointer, so both must
    // outlive the returned callable.
    return [=, couche = CoucheRisques(std::move(sites_risques)), &horloge](base::Connexion& connexion, std::int64_t lieu,
                                                                             const FoyerRevue& commun) {
        if (!foyer::habitation_existe(connexion, lieu)) throw foyer::refus_habitation_introuvable();
        return revue_du_lieu(connexion, lieu, commun, couche, zones_inondables, zones_aleas_us, objets, horloge, false)
            .recommandations;
    };
}

BilanPreparation verifier_preparation(base::Connexion& connexion, std::int64_t habitation_id, const FoyerRevue& commun,
                                      const CoucheRisques& couche,
                                      const std::optional<RechercheInondation>& zones_inondables,
                                      const std::optional<RechercheInondation>& zones_aleas_us,
                                      const foyer::ServicesObjetsLieu* objets, const Horloge& horloge) {
    // The last argument sets `peremptions_objets`, which the callable from `revues_des_lieux`
    // leaves off.
    return revue_du_lieu(connexion, habitation_id, commun, couche, zones_inondables, zones_aleas_us, objets, horloge,
                         true);
}

namespace {

BilanPreparation revue_du_lieu(base::Connexion& connexion, std::int64_t habitation_id, const FoyerRevue& commun,
                               const CoucheRisques& couche, const std::optional<RechercheInondation>& zones_inondables,
                               const std::optional<RechercheInondation>& zones_aleas_us,
                               const foyer::ServicesObjetsLieu* objets, const Horloge& horloge,
                               bool peremptions_objets) {
    // Must come before `taches_habitation` below, or the rules and the done/total counts would
    // work from an outdated checklist.
    foyer::synchroniser_taches(connexion, habitation_id);

    ContexteRevue c;
    c.peremptions_objets = peremptions_objets;
    c.connexion = &connexion;
    c.horloge = &horloge;
    // A setting that is absent and one whose text names no known territory both fall back to
    // France. The territory has to be settled here, since the profile, with its scenarios and
    // search radius, depends on it.
    const auto reglage = foyer::lire_reglage(connexion, "territoire");
    c.territoire = reglage ? foyer::territoire_depuis_texte(*reglage).value_or(foyer::Territoire::france)
                           : foyer::Territoire::france;
    c.profil = &profil_territoire(c.territoire);
    c.aujourdhui = objets::jours_depuis_epoque(horloge);

    BilanPreparation bilan;
    // Reuses the place already read with the household facts. If the facts hold no list, lack this
    // id or mark the place with a `probleme`, `lu` stays null and the place is read from the
    // database instead. Either way the result owns its copy.
    const foyer::Habitation* lu = nullptr;
    if (commun.habitations)
        for (const auto& h : *commun.habitations)
            if (h.id == habitation_id && !h.probleme) lu = &h;
    bilan.habitation = lu ? *lu : foyer::exiger_habitation(connexion, habitation_id, objets);
    c.scenarios_retenus = foyer::scenarios_habitation(connexion, habitation_id);
    c.taches = foyer::taches_habitation(connexion, habitation_id);
    c.commun = &commun;

    const auto& lieu = bilan.habitation;
    const auto& sites_risques = couche.sites;
    // Tells a layer that was not supplied from one that was supplied but is empty: only the second
    // allows the conclusion that no site is near.
    c.sites_donnes = sites_risques.has_value();
    c.couches_refusees = couche.refuses;
    bilan.donnees_risques = c.sites_donnes;
    // Without both coordinates nothing is looked up: the nearest sites and the flood answers stay
    // empty, while `donnees_risques` still says whether the layer was there. The lookups take
    // longitude first, then latitude.
    if (lieu.lat && lieu.lon) {
        if (sites_risques) {
            auto proches = sites_les_plus_proches(*sites_risques, *lieu.lon, *lieu.lat, c.profil->rayon_nucleaire_km);
            bilan.centrale = std::move(proches.centrale);
            bilan.seveso = std::move(proches.seveso);
        }
        // Two tests are needed, since the optional may be set and still hold an empty callable.
        // This answer is part of the result, whereas the US zones go to the context, for the rules
        // alone.
        if (zones_inondables && *zones_inondables) bilan.inondation_carte = (*zones_inondables)(*lieu.lon, *lieu.lat);
        if (zones_aleas_us && *zones_aleas_us) c.zones_aleas_us = (*zones_aleas_us)(*lieu.lon, *lieu.lat);
    }

    // Comes first because it fills `c.expositions`, which the summaries and the `genres` list
    // below both read. The summaries must in turn exist before `regles_scenarios` receives them.
    construire_expositions(c, bilan, bilan.recommandations);
    bilan.scenarios = resumer_scenarios(c.profil->scenarios, c.taches, c.scenarios_retenus, c.expositions);
    regles_scenarios(c, bilan.scenarios, bilan.recommandations);
    regles_lieu(c, bilan);
    {
        // One entry per exposure, in the same order and with repeats kept. `genres` and `risques`
        // are declared in this block so that they live until the household rules have run.
        std::vector<std::string> genres;
        genres.reserve(c.expositions.size());
        for (const auto& e : c.expositions) genres.push_back(e.genre);
        ContexteRisques risques{sites_risques, zones_inondables, std::nullopt};
        // `commun.derives` is dereferenced without a test, so the facts handed in must have it
        // filled.
        const EntreesReglesFoyer entrees{c.territoire, lieu,    c.scenarios_retenus, genres,
                                         commun.membres, commun.ressources, c.taches, risques,
                                         &commun.derives->mots_presents};
        objets::ajouter_recommandations(bilan.recommandations, regles_foyer_et_plans(connexion, entrees));
    }
    regles_provisions(c, bilan.recommandations);

    // Sorting waits until the last rule set has run, because each one appends its levels in its
    // own order: an urgent water finding arrives after the milder bag findings.
    objets::trier_par_niveau(bilan.recommandations);
    return bilan;
}

}  // namespace

// A site without a radius of its own gets a null `rayon_km`, not 0, which would read as a real
// distance.
json site_proche_json(const SiteProche& s) {
    return {{"nom", s.nom},
            {"distance_km", calculs::nombre_json(s.distance_km)},
            {"rayon_km", s.rayon_km ? calculs::nombre_json(*s.rayon_km) : json(nullptr)},
            {"dans_le_rayon", s.dans_le_rayon},
            {"iode", s.iode}};
}

// `b.scenario` must point to a scenario, as it does in the summaries from `resumer_scenarios`.
json bilan_scenario_json(const BilanScenario& b) {
    json motifs = json::array();
    for (const auto& [cle, valeurs] : b.motifs) {
        json m = {{"cle", cle}};
        // The key is left out when there are no values, so a reader has to test for its presence.
        if (!valeurs.is_null()) m["valeurs"] = valeurs;
        motifs.push_back(std::move(m));
    }
    return {{"scenario",
             {{"id", b.scenario->id}, {"titre", b.scenario->titre}, {"resume", b.scenario->resume}}},
            {"actif", b.actif},
            {"propose", b.propose},
            {"raisons", b.raisons},
            {"motifs", std::move(motifs)},
            {"faites", b.faites},
            {"total", b.total}};
}

// `langue` reaches only the place itself; the findings and reasons keep the sentences the rules
// wrote for the territory. The JSON type keeps insertion order, so the assignments below also fix
// the order of the keys.
json bilan_preparation_json(const BilanPreparation& b, Langue langue) {
    json o = json::object();
    o["habitation"] = foyer::habitation_en_json(b.habitation, langue);
    o["centrale"] = b.centrale ? site_proche_json(*b.centrale) : json(nullptr);
    o["seveso"] = b.seveso ? site_proche_json(*b.seveso) : json(nullptr);
    o["donnees_risques"] = b.donnees_risques;
    // Null means the map gave no answer, for instance for a place without coordinates; an empty
    // array means it answered and found no zone. Merging the two would pass missing data off as an
    // absence of flooding.
    if (b.inondation_carte) {
        json zones = json::array();
        for (const auto& z : *b.inondation_carte)
            zones.push_back({{"genre", z.genre}, {"nom", z.nom}, {"tri", z.tri}, {"territoire", z.nom_tri}});
        o["inondation_carte"] = std::move(zones);
    } else {
        o["inondation_carte"] = nullptr;
    }
    json scenarios = json::array();
    for (const auto& s : b.scenarios) scenarios.push_back(bilan_scenario_json(s));
    o["scenarios"] = std::move(scenarios);
    o["recommandations"] = objets::recommandations_en_json(b.recommandations);
    o["ramonage"] = echeance_json(b.ramonage);
    o["entretien_chaudiere"] = echeance_json(b.entretien_chaudiere);
    return o;
}

}  // namespace tarvik::preparation
