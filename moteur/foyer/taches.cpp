// Retained scenarios and checklist tasks of a place.
#include "moteur/foyer/taches.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/conditions.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/schema.h"
#include "moteur/juridiction/revue_foyer.h"

namespace tarvik::foyer {

namespace {

using nlohmann::ordered_json;

}  // namespace

ordered_json scenario_en_json(const preparation::ScenarioTerritoire& s) {
    ordered_json o;
    o["id"] = s.id;
    o["titre"] = s.titre;
    o["resume"] = s.resume;
    return o;
}

ordered_json tache_en_json(const Tache& t) {
    ordered_json o;
    o["id"] = t.id;
    o["habitation_id"] = t.habitation_id;
    o["scenario"] = t.scenario;
    o["cle"] = t.cle ? ordered_json(*t.cle) : ordered_json(nullptr);
    o["texte"] = t.texte;
    o["source"] = t.source ? preparation::source_reference_json(*t.source) : ordered_json(nullptr);
    o["fait_le"] = t.fait_le ? ordered_json(*t.fait_le) : ordered_json(nullptr);
    return o;
}

std::vector<std::string> scenarios_habitation(base::Connexion& connexion, std::int64_t habitation_id) {
    auto r = connexion.preparer("SELECT scenario FROM habitation_scenarios WHERE habitation_id = ?1");
    r.lier(1, habitation_id);
    std::vector<std::string> cles;
    while (r.pas()) cles.push_back(r.texte(0));
    return cles;
}

namespace {

// Per place, what the database was when its checklist was last brought up
// to date (its rows, the schema, SQL's day whose year the conditions read):
// while none of it moved, the checklist still is.
struct TachesSynchronisees {
    std::map<std::int64_t, base::Connexion::EtatLu> par_lieu;
};

}  // namespace

void synchroniser_taches_maintenant(base::Connexion& connexion, std::int64_t habitation_id);

void synchroniser_taches(base::Connexion& connexion, std::int64_t habitation_id) {
    auto& synchronisees = connexion.memoire<TachesSynchronisees>().par_lieu;
    const auto avant = connexion.etat_lu(schema::tables_hors_faits());
    if (const auto it = synchronisees.find(habitation_id); it != synchronisees.end() && it->second == avant) return;
    synchroniser_taches_maintenant(connexion, habitation_id);
    // Inside a transaction the rows may yet be undone, unseen by the counts.
    if (connexion.en_transaction()) synchronisees.erase(habitation_id);
    else synchronisees[habitation_id] = connexion.etat_lu(schema::tables_hors_faits());
}

void synchroniser_taches_des_lieux(base::Connexion& connexion) {
    std::vector<std::int64_t> lieux;
    auto r = connexion.preparer("SELECT id FROM habitations ORDER BY id");
    while (r.pas()) lieux.push_back(r.entier(0));
    for (const auto id : lieux) synchroniser_taches(connexion, id);
}

void synchroniser_taches_maintenant(base::Connexion& connexion, std::int64_t habitation_id) {
    if (!habitation_existe(connexion, habitation_id)) throw refus_habitation_introuvable();
    const auto contexte = contexte_taches(connexion, habitation_id);
    const auto territoire = territoire_du_foyer(connexion);
    const auto retenus = scenarios_habitation(connexion, habitation_id);

    base::Transaction transaction(connexion);
    // The place's tasks are read once: a checklist already in step, the
    // usual case, is left without a statement per entry.
    struct Lignes {
        std::int64_t toutes = 0;
        std::int64_t a_faire = 0;
    };
    std::map<std::pair<std::string, std::string>, Lignes> presentes;
    {
        auto r = connexion.preparer("SELECT scenario, cle, fait_le IS NULL FROM taches WHERE habitation_id = ?1");
        r.lier(1, habitation_id);
        while (r.pas()) {
            auto& l = presentes[{r.texte(0), r.texte(1)}];
            ++l.toutes;
            l.a_faire += r.entier(2);
        }
    }
    auto creer = connexion.preparer(
        "INSERT INTO taches (habitation_id, scenario, cle, texte) SELECT ?1, ?2, ?3, ?4 WHERE NOT EXISTS (SELECT 1 FROM "
        "taches WHERE habitation_id = ?1 AND scenario = ?2 AND cle = ?3)");
    auto retirer = connexion.preparer(
        "DELETE FROM taches WHERE habitation_id = ?1 AND scenario = ?2 AND cle = ?3 AND fait_le IS NULL");
    for (const auto& scenario : retenus)
        for (const auto& entree : preparation::catalogue_du_territoire(territoire)) {
            if (entree.scenario != scenario || entree.phase != preparation::Phase::avant) continue;
            auto& lignes = presentes[{entree.scenario, entree.cle}];
            if (tache_applicable(contexte, entree.condition)) {
                if (lignes.toutes > 0) continue;
                creer.reinitialiser();
                creer.lier(1, habitation_id).lier(2, entree.scenario).lier(3, entree.cle).lier(4, entree.texte).pas();
                lignes = {1, 1};
            } else {
                if (lignes.a_faire == 0) continue;
                retirer.reinitialiser();
                retirer.lier(1, habitation_id).lier(2, entree.scenario).lier(3, entree.cle).pas();
                lignes.toutes -= lignes.a_faire;
                lignes.a_faire = 0;
            }
        }
    transaction.valider();
}

void retenir_scenario(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario) {
    if (!preparation::trouver_scenario(territoire_du_foyer(connexion), scenario))
        throw message_bilingue("Scénario inconnu : " + extrait_pour_message(scenario),
                               "Unknown scenario: " + extrait_pour_message(scenario));
    if (!habitation_existe(connexion, habitation_id)) throw refus_habitation_introuvable();
    base::Transaction transaction(connexion);
    connexion.preparer("INSERT OR IGNORE INTO habitation_scenarios (habitation_id, scenario) VALUES (?1, ?2)")
        .lier(1, habitation_id)
        .lier(2, scenario)
        .pas();
    synchroniser_taches(connexion, habitation_id);
    transaction.valider();
}

void abandonner_scenario(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario) {
    base::Transaction transaction(connexion);
    connexion.preparer("DELETE FROM habitation_scenarios WHERE habitation_id = ?1 AND scenario = ?2")
        .lier(1, habitation_id)
        .lier(2, scenario)
        .pas();
    connexion.preparer("DELETE FROM taches WHERE habitation_id = ?1 AND scenario = ?2")
        .lier(1, habitation_id)
        .lier(2, scenario)
        .pas();
    transaction.valider();
}

std::vector<Tache> taches_habitation(base::Connexion& connexion, std::int64_t habitation_id) {
    const auto territoire = territoire_du_foyer(connexion);
    auto r = connexion.preparer(
        "SELECT id, habitation_id, scenario, cle, texte, fait_le FROM taches WHERE habitation_id = ?1 ORDER BY id");
    r.lier(1, habitation_id);
    std::vector<Tache> taches;
    while (r.pas()) {
        Tache t;
        t.id = r.entier(0);
        t.habitation_id = r.entier(1);
        t.scenario = r.texte(2);
        if (!r.est_nul(3)) t.cle = r.texte(3);
        t.texte = r.texte(4);
        if (!r.est_nul(5)) t.fait_le = r.texte(5);
        if (t.cle)
            if (const auto* entree = preparation::trouver_tache(territoire, t.scenario, *t.cle)) {
                t.texte = entree->texte;
                t.source = entree->source;
            }
        taches.push_back(std::move(t));
    }
    return taches;
}

ordered_json check_list(base::Connexion& connexion, std::int64_t habitation_id) {
    synchroniser_taches(connexion, habitation_id);
    const auto retenus = scenarios_habitation(connexion, habitation_id);
    auto taches = taches_habitation(connexion, habitation_id);
    juridiction::GroupesTaches groupes(preparation::scenarios_du_territoire(territoire_du_foyer(connexion)), retenus,
                                       taches);
    ordered_json blocs = ordered_json::array();
    while (auto groupe = groupes.suivant()) {
        ordered_json liste = ordered_json::array();
        for (const auto& t : groupe->taches) liste.push_back(tache_en_json(t));
        ordered_json bloc;
        bloc["scenario"] = scenario_en_json(*groupe->scenario);
        bloc["taches"] = std::move(liste);
        bloc["faites"] = groupe->faites;
        blocs.push_back(std::move(bloc));
    }
    return blocs;
}

void cocher_tache(base::Connexion& connexion, std::int64_t id, bool fait) {
    connexion.preparer("UPDATE taches SET fait_le = CASE WHEN ?1 THEN date('now') ELSE NULL END WHERE id = ?2")
        .lier(1, std::int64_t{fait ? 1 : 0})
        .lier(2, id)
        .pas();
    // A task gone meanwhile (the refresh or a peer's sync removed it): say so.
    if (connexion.changements() == 0) throw message_bilingue("Tâche introuvable.", "Task not found.");
}

std::int64_t ajouter_tache(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario,
                           std::string_view texte) {
    const std::string propre = rogner_blancs(texte);
    if (propre.empty()) throw message_bilingue("La tâche est vide.", "The task is empty.");
    if (!habitation_existe(connexion, habitation_id)) throw refus_habitation_introuvable();
    // A task under a scenario the place does not retain would never be shown.
    const auto retenus = scenarios_habitation(connexion, habitation_id);
    if (std::find(retenus.begin(), retenus.end(), scenario) == retenus.end())
        throw message_bilingue("Scénario non retenu pour ce lieu : " + extrait_pour_message(scenario),
                               "Scenario not retained for this place: " + extrait_pour_message(scenario));
    connexion.preparer("INSERT INTO taches (habitation_id, scenario, texte) VALUES (?1, ?2, ?3)")
        .lier(1, habitation_id)
        .lier(2, scenario)
        .lier(3, propre)
        .pas();
    auto r = connexion.preparer("SELECT last_insert_rowid()");
    r.pas();
    return r.entier(0);
}

void supprimer_tache(base::Connexion& connexion, std::int64_t id) {
    connexion.preparer("DELETE FROM taches WHERE id = ?1").lier(1, id).pas();
}

}  // namespace tarvik::foyer
