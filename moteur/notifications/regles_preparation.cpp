// The preparation-mode rules, in the order the items are built.
#include "moteur/notifications/regles_preparation.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <string>

#include "moteur/calculs/sacs.h"
#include "moteur/foyer/papiers.h"
#include "moteur/foyer/reglages.h"
#include "moteur/juridiction/revue_foyer.h"
#include "moteur/notifications/echeances.h"
#include "moteur/notifications/regles.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/cave.h"
#include "moteur/objets/entretien.h"
#include "moteur/objets/stockage.h"

namespace tarvik::notifications {

namespace {

using json = nlohmann::ordered_json;
using P = PrioriteNotification;

constexpr std::int64_t horizon_objets = 30;
constexpr std::int64_t intervalle_verification_sac = 182;

Alerte item(std::string cle, std::string empreinte, P priorite, std::string categorie, json valeurs, std::string page,
            std::string onglet) {
    return nouvelle_alerte(std::move(cle), std::move(empreinte), ModeNotification::preparation, priorite,
                           std::move(categorie), std::move(valeurs), std::move(page), std::move(onglet));
}

std::string onglet_entretien(std::int64_t habitation_id) { return "entretien-" + std::to_string(habitation_id); }

std::vector<std::string> noms_de(const std::vector<const EcheanceFoyer*>& liste) {
    std::vector<std::string> noms;
    for (const auto* e : liste) noms.push_back(e->nom);
    return noms;
}

void echeances(ContexteRegles& c) {
    const auto h = std::clamp<std::int64_t>(c.reglages.seuil_peremption_jours, 1, 365);
    const auto& faits = c.faits();
    const auto liste = h == 30 ? faits.echeances : echeances_foyer(c.connexion, faits.articles, h, *c.reglages.horloge);
    std::vector<const EcheanceFoyer*> perimes, proches, energie;
    std::map<std::int64_t, bool> sac_conserve;
    for (const auto& e : liste) {
        if (!e.energie) {
            (e.jours_restants < 0 ? perimes : proches).push_back(&e);
            continue;
        }
        if (!c.reglages.sacs_et_energie) continue;
        if (e.membre_id) {
            auto [it, nouveau] = sac_conserve.try_emplace(*e.membre_id, false);
            if (nouveau) it->second = calculs::sac_conserve_du_membre(c.connexion, *e.membre_id);
            if (!it->second) continue;
        }
        energie.push_back(&e);
    }
    if (!perimes.empty()) {
        const auto noms = noms_de(perimes);
        c.ajouter(item("prep-perimes", "n=" + std::to_string(perimes.size()) + ":" + joindre(noms, 3), P::critique,
                       "peremption", {{"n", perimes.size()}, {"exemples", exemples(noms)}}, "inventaire",
                       "peremptions"));
    }
    if (!proches.empty()) {
        const auto noms = noms_de(proches);
        std::int64_t m = proches.front()->jours_restants;
        for (const auto* e : proches) m = std::min(m, e->jours_restants);
        c.ajouter(item("prep-peremptions-proches",
                       "n=" + std::to_string(proches.size()) + ":min=" + std::to_string(m) + ":" + joindre(noms, 3),
                       m < 8 ? P::attention : P::info, "peremption",
                       {{"n", proches.size()}, {"jours", m}, {"seuil", h}, {"exemples", exemples(noms)}},
                       "inventaire", "peremptions"));
    }
    if (!energie.empty()) {
        const auto noms = noms_de(energie);
        const auto dus = std::count_if(energie.begin(), energie.end(),
                                       [](const EcheanceFoyer* e) { return e->jours_restants < 1; });
        c.ajouter(item("prep-energie-sacs",
                       "n=" + std::to_string(energie.size()) + ":dus=" + std::to_string(dus) + ":" + joindre(noms, 3),
                       dus == 0 ? P::info : P::attention, "energie",
                       {{"n", energie.size()}, {"dus", dus}, {"exemples", exemples(noms)}}, "foyer", "sacs"));
    }
}

void sacs(ContexteRegles& c) {
    if (c.membres.empty() || !c.reglages.sacs_et_energie) return;
    auto r = c.connexion.preparer(
        "SELECT m.prenom, count(a.id), coalesce(sum(CASE WHEN a.present = 0 THEN 1 ELSE 0 END), 0), "
        "m.sac_verifie_le IS NULL OR julianday('now') - julianday(m.sac_verifie_le) > ?1, m.id "
        "FROM membres m LEFT JOIN sac_articles a ON a.membre_id = m.id GROUP BY m.id ORDER BY m.id");
    r.lier(1, intervalle_verification_sac);
    std::vector<std::string> a_verifier, incomplets;
    std::int64_t manquants = 0;
    while (r.pas()) {
        if (r.entier(1) < 1 || !calculs::sac_conserve_du_membre(c.connexion, r.entier(4))) continue;
        const std::string prenom = r.texte(0);
        // A date SQLite cannot read proves no verification: due, as in the review.
        if (r.est_nul(3) || r.entier(3) != 0) a_verifier.push_back(prenom);
        if (const auto absents = r.entier(2); absents > 0) {
            incomplets.push_back(prenom);
            manquants += absents;
        }
    }
    if (!a_verifier.empty()) {
        json noms = json::array();
        for (const auto& p : a_verifier) noms.push_back(p);
        c.ajouter(item("prep-sacs-verification", "verif:" + joindre(a_verifier), P::attention, "sacs",
                       {{"n", a_verifier.size()}, {"membres", std::move(noms)}}, "foyer", "sacs"));
    }
    if (!incomplets.empty()) {
        const auto n = static_cast<std::int64_t>(incomplets.size());
        c.ajouter(item("prep-sacs-incomplets", "inc:" + std::to_string(n) + ":" + std::to_string(manquants), P::info,
                       "sacs", {{"n", n}, {"manquants", manquants}, {"membres", exemples(incomplets)}}, "foyer",
                       "sacs"));
    }
}

struct PapiersEcheance {
    std::vector<std::string> expires, proches;
    std::int64_t jours_min = 0;
};

// Papers with an expiry date, in the listing's order: expired ones, and
// those expiring within `seuil` days.
PapiersEcheance papiers_a_echeance(base::Connexion& connexion, std::int64_t seuil) {
    PapiersEcheance e;
    for (const auto& p : foyer::lire_papiers(connexion, std::nullopt)) {
        if (!p.jours_restants) continue;
        const auto j = *p.jours_restants;
        if (j < 0) {
            e.expires.push_back(p.intitule);
        } else if (j <= seuil) {
            e.jours_min = e.proches.empty() ? j : std::min(e.jours_min, j);
            e.proches.push_back(p.intitule);
        }
    }
    return e;
}

void papiers(ContexteRegles& c) {
    const auto e = papiers_a_echeance(c.connexion, std::clamp<std::int64_t>(c.reglages.seuil_papiers_jours, 1, 365));
    if (!e.expires.empty())
        c.ajouter(item("prep-papiers-expires", "exp:" + std::to_string(e.expires.size()) + ":" + joindre(e.expires, 3),
                       P::critique, "papiers", {{"n", e.expires.size()}, {"exemples", exemples(e.expires)}}, "foyer",
                       "papiers"));
    if (!e.proches.empty())
        c.ajouter(item("prep-papiers-proches",
                       "proche:" + std::to_string(e.proches.size()) + ":" + std::to_string(e.jours_min) + ":" +
                           joindre(e.proches, 3),
                       e.jours_min < 15 ? P::attention : P::info, "papiers",
                       {{"n", e.proches.size()}, {"jours", e.jours_min}, {"exemples", exemples(e.proches)}}, "foyer",
                       "papiers"));
}

void eau(ContexteRegles& c) {
    if (c.membres.empty()) return;
    const auto& autonomie = c.autonomie();
    if (!autonomie.jours_eau || !(*autonomie.jours_eau < 3.0)) return;
    const double w = *autonomie.jours_eau;  // compared unrounded: 2.96 days shows 3.0 and still counts
    c.ajouter(item("prep-eau-72h", "eau:" + un_decimal(w), w < 1.0 ? P::attention : P::info, "autonomie",
                   {{"jours", arrondi_un_decimal(w)}, {"litres", arrondi_un_decimal(autonomie.litres_eau)}},
                   "inventaire", "stocks"));
}

void prioritaires(ContexteRegles& c) {
    if (c.habitations.empty() || !c.reglages.revue_preparation) return;
    RevuesParLieu revues;
    for (const auto& lieu : c.habitations)
        if (lieu.id) revues.emplace_back(*lieu.id, c.reglages.revue_preparation(c.connexion, *lieu.id, c.faits()));
    const auto n = compter_prioritaires(revues);
    if (n > 0)
        c.ajouter(item("prep-prioritaires", "prio:" + std::to_string(n), P::attention, "situation", {{"n", n}}, "site",
                       "adresse"));
}

std::string retard_ou_proche(std::int64_t jours) { return jours < 0 ? "retard" : "proche"; }

void ramonages(ContexteRegles& c) {
    for (const auto& lieu : c.habitations) {
        const auto prochain = objets::prochain_ramonage(lieu, c.aujourdhui);
        if (!prochain || !lieu.id || prochain->jours > horizon_objets) continue;
        auto a = item("prep-ramonage-" + std::to_string(*lieu.id), prochain->le + ":" + retard_ou_proche(prochain->jours),
                      prochain->jours < 0 ? P::attention : P::info, "ramonage",
                      {{"lieu", lieu.nom},
                       {"foyer", lieu.foyer_chauffage},
                       {"prochain", prochain->le},
                       {"jours", prochain->jours}},
                      "inventaire", onglet_entretien(*lieu.id));
        a.code = "prep-ramonage";
        c.ajouter(std::move(a));
    }
}

void chaudieres(ContexteRegles& c) {
    for (const auto& lieu : c.habitations) {
        const auto prochain = juridiction::prochain_entretien_chaudiere(lieu, c.aujourdhui);
        if (!prochain || !lieu.id || prochain->jours > horizon_objets) continue;
        auto a = item("prep-chaudiere-" + std::to_string(*lieu.id),
                      prochain->echeance + ":" + retard_ou_proche(prochain->jours),
                      prochain->jours < 0 ? P::attention : P::info, "chaudiere",
                      {{"lieu", lieu.nom},
                       {"chaudiere", lieu.amenagement.chaudiere},
                       {"prochain", prochain->echeance},
                       {"jours", prochain->jours}},
                      "inventaire", onglet_entretien(*lieu.id));
        a.code = "prep-chaudiere";
        c.ajouter(std::move(a));
    }
}

std::string ids_objets(const std::vector<const objets::Objet*>& liste) {
    std::string texte = "objets:";
    for (std::size_t i = 0; i < liste.size(); ++i) texte += (i ? "|" : "") + std::to_string(liste[i]->id.value_or(0));
    return texte;
}

json premiers_objets(const std::vector<const objets::Objet*>& liste) {
    json objets = json::array();
    for (std::size_t i = 0; i < liste.size() && i < 3; ++i)
        objets.push_back({{"genre", liste[i]->genre}, {"nom", liste[i]->nom}});
    return objets;
}

void peremptions_objets(ContexteRegles& c, const std::vector<objets::Objet>& tous) {
    std::vector<const objets::Objet*> perimes, proches;
    for (const auto& o : tous) {
        const auto jour = o.peremption ? foyer::lire_date_iso(*o.peremption) : std::nullopt;
        if (!jour) continue;
        // Within 30 days whatever the expiry setting says.
        if (*jour < c.aujourdhui) perimes.push_back(&o);
        else if (*jour - c.aujourdhui < horizon_objets + 1) proches.push_back(&o);
    }
    if (!perimes.empty())
        c.ajouter(item("prep-objets-perimes", ids_objets(perimes), P::attention, "peremption",
                       {{"n", perimes.size()}, {"objets", premiers_objets(perimes)}}, "inventaire", "peremptions"));
    if (!proches.empty())
        c.ajouter(item("prep-objets-peremptions", ids_objets(proches), P::info, "peremption",
                       {{"n", proches.size()}, {"jours", horizon_objets}, {"objets", premiers_objets(proches)}},
                       "inventaire", "peremptions"));
}

void entretiens(ContexteRegles& c) {
    // The objects' upkeep due within the horizon; expiries have their own rule.
    const objets::FiltrePlan a_venir{.taches_des_lieux = false, .peremptions = false, .jours_max = horizon_objets};
    const auto plan = objets::calculer_plan_entretien(c.connexion, c.habitations, *c.faits().objets,
                                                      *c.reglages.horloge, a_venir);
    using Groupe = std::vector<const objets::EcheanceEntretien*>;
    Groupe retard, proches;
    for (const auto& e : plan) (*e.jours < 0 ? retard : proches).push_back(&e);
    const auto ajouter = [&c](const char* cle, P priorite, const Groupe& groupe) {
        if (groupe.empty()) return;
        std::string empreinte;
        empreinte.reserve(groupe.size() * 32);  // "id:geste:AAAA-MM-JJ|" for most items
        json objets = json::array();
        const std::string* premiere = nullptr;
        for (std::size_t i = 0; i < groupe.size(); ++i) {
            const auto& e = *groupe[i];
            if (i) empreinte += '|';
            char id[24];
            empreinte.append(id, std::to_chars(id, id + sizeof id, *e.objet_id).ptr);
            empreinte += ':';
            empreinte += e.geste;
            empreinte += ':';
            if (e.prochain_le) empreinte += *e.prochain_le;
            if (i < 3) objets.push_back({{"genre", e.genre}, {"nom", e.nom}, {"geste", e.geste}});
            if (e.prochain_le && (!premiere || *e.prochain_le < *premiere)) premiere = &*e.prochain_le;
        }
        auto a = item(cle, std::move(empreinte), priorite, "entretien",
                      {{"n", groupe.size()}, {"jours", horizon_objets}, {"objets", std::move(objets)}}, "inventaire",
                      onglet_entretien(groupe.front()->habitation_id));
        if (premiere) a.echeance = *premiere;
        c.ajouter(std::move(a));
    };
    ajouter("prep-entretiens-retard", P::attention, retard);
    ajouter("prep-entretiens-proches", P::info, proches);
}

void garanties(ContexteRegles& c, const std::vector<objets::Objet>& tous) {
    std::vector<std::pair<std::int64_t, const objets::Objet*>> fin;
    for (const auto& o : tous) {
        const auto jour = o.garantie_jusquau ? foyer::lire_date_iso(*o.garantie_jusquau) : std::nullopt;
        if (jour && *jour >= c.aujourdhui && *jour <= c.aujourdhui + horizon_objets) fin.emplace_back(*jour, &o);
    }
    if (fin.empty()) return;
    std::stable_sort(fin.begin(), fin.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string empreinte;
    json objets = json::array();
    for (std::size_t i = 0; i < fin.size(); ++i) {
        const auto& o = *fin[i].second;
        empreinte += (i ? "|" : "") + std::to_string(o.id.value_or(0)) + ":" + *o.garantie_jusquau;
        if (i < 3) objets.push_back({{"genre", o.genre}, {"nom", o.nom}});
    }
    const auto& premier = *fin.front().second;
    auto a = item("prep-garanties", std::move(empreinte), P::info, "garantie",
                  {{"n", fin.size()}, {"jours", horizon_objets}, {"objets", std::move(objets)}}, "inventaire",
                  onglet_entretien(premier.habitation_id));
    a.echeance = premier.garantie_jusquau;
    c.ajouter(std::move(a));
}

void cave(ContexteRegles& c) {
    if (!c.reglages.cave) return;
    const auto liste = objets::lister_cave(c.connexion, std::nullopt, false, *c.reglages.horloge);
    const auto& indicateurs = liste.at("indicateurs");
    const auto a_finir = indicateurs.at("a_finir").get<std::int64_t>();
    const auto passees = indicateurs.at("passees").get<std::int64_t>();
    const auto annee = liste.at("annee").get<std::int64_t>();
    if (a_finir + passees < 1) return;
    c.ajouter(item("prep-cave",
                   "cave:" + std::to_string(annee) + ":" + std::to_string(a_finir) + ":" + std::to_string(passees),
                   P::info, "cave", {{"a_finir", a_finir}, {"passees", passees}, {"annee", annee}}, "inventaire",
                   "cave"));
}

}  // namespace

std::int64_t compter_prioritaires(const RevuesParLieu& revues) {
    std::set<std::pair<std::int64_t, std::string>> paires;
    for (const auto& [lieu, recommandations] : revues)
        for (const auto& r : recommandations)
            if (r.niveau == objets::NiveauRecommandation::prioritaire && r.cle != "objets-perimes" &&
                r.cle != "ramonage" && r.cle != "perimes")
                paires.emplace(lieu, r.cle);
    return static_cast<std::int64_t>(paires.size());
}

void evaluer_regles_preparation(ContexteRegles& c) {
    const auto& r = c.reglages;
    c.garder("echeances", std::to_string(r.seuil_peremption_jours) + ":" + std::to_string(r.sacs_et_energie),
             [&] { echeances(c); });
    // The bag check counts fractions of days: read at each run.
    sacs(c);
    papiers(c);
    c.garder("eau", "", [&] { eau(c); });
    // The map layers the reviews read come with each run.
    prioritaires(c);
    ramonages(c);
    chaudieres(c);
    c.garder("objets", "", [&] {
        peremptions_objets(c, *c.faits().objets);
        entretiens(c);
        garanties(c, *c.faits().objets);
    });
    c.garder("cave", std::to_string(r.cave), [&] { cave(c); });
}

}  // namespace tarvik::notifications
