// Guides and questions of the crisis plans, read from the embedded files.
#include "moteur/preparation/guides_plans_crise.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "moteur/commun/erreur.h"
#include "moteur/commun/ressources.h"

namespace tarvik::ressources {
std::span<const Ressource> donnees_preparation();
}

namespace tarvik::preparation {

namespace {

using foyer::Territoire;
using nlohmann::json;

const char* code_territoire(Territoire t) {
    switch (t) {
        case Territoire::etats_unis: return "us";
        case Territoire::royaume_uni: return "uk";
        case Territoire::france: break;
    }
    return "fr";
}

Erreur entree_invalide(const std::string& ou, const std::string& raison) {
    return Erreur("plans de crise, " + ou + " : " + raison);
}

std::string texte_requis(const json& objet, const char* cle, const std::string& ou) {
    const auto it = objet.find(cle);
    if (it == objet.end() || !it->is_string() || it->get<std::string>().empty())
        throw entree_invalide(ou, std::string("texte « ") + cle + " » manquant ou vide");
    return it->get<std::string>();
}

int page_requise(const json& objet, const std::string& ou) {
    const auto it = objet.find("page");
    if (it == objet.end() || !it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 999)
        throw entree_invalide(ou, "page manquante ou invalide");
    return it->get<int>();
}

TexteSource lire_section(Territoire t, const json& valeur, const std::string& ou) {
    if (!valeur.is_object()) throw entree_invalide(ou, "objet {texte, page} attendu");
    for (const auto& [cle, _] : valeur.items())
        if (cle != "texte" && cle != "page") throw entree_invalide(ou, "champ inconnu : " + cle);
    return {texte_requis(valeur, "texte", ou), guide_preparation(t, page_requise(valeur, ou))};
}

bool dans_la_liste(Territoire t, const std::string& scenario) { return trouver_scenario(t, scenario) != nullptr; }

TablesPlansCrise charger(Territoire t) {
    const std::string nom = std::string("plans-crise-") + code_territoire(t) + ".json";
    const Ressource* r = trouver_ressource(ressources::donnees_preparation(), nom);
    if (!r) throw Erreur("tables des plans de crise absentes du programme : " + nom);
    return lire_tables_plans_crise(t, r->texte());
}

}  // namespace

TablesPlansCrise lire_tables_plans_crise(Territoire t, std::string_view texte) {
    const auto donnees = json::parse(texte, nullptr, false);
    if (!donnees.is_object() || !donnees.contains("guides") || !donnees["guides"].is_array() ||
        !donnees.contains("questions") || !donnees["questions"].is_array())
        throw Erreur("tables des plans de crise illisibles");
    if (donnees.value("territoire", json()) != code_territoire(t))
        throw entree_invalide("en-tête", std::string("territoire « ") + code_territoire(t) + " » attendu");
    if (donnees.value("document", json()) != guide_preparation(t, 1).document)
        throw entree_invalide("en-tête", "document « " + std::string(guide_preparation(t, 1).document) + " » attendu");

    TablesPlansCrise tables;
    std::size_t i = 0;
    for (const auto& entree : donnees["guides"]) {
        const std::string ou = "guide " + std::to_string(++i);
        if (!entree.is_object()) throw entree_invalide(ou, "objet attendu");
        GuideScenario g;
        g.scenario = texte_requis(entree, "scenario", ou);
        if (!dans_la_liste(t, g.scenario)) throw entree_invalide(ou, "scénario inconnu : " + g.scenario);
        if (std::any_of(tables.guides.begin(), tables.guides.end(), [&](const auto& a) { return a.scenario == g.scenario; }))
            throw entree_invalide(ou, "guide en double : " + g.scenario);
        if (!entree.contains("conduite")) throw entree_invalide(ou, "section « conduite » manquante");
        const std::array<std::pair<const char*, std::optional<TexteSource>*>, 4> facultatives{
            {{"abri", &g.abri}, {"lieux", &g.lieux}, {"parcours", &g.parcours}, {"sans_voiture", &g.sans_voiture}}};
        for (const auto& [cle, valeur] : entree.items()) {
            const std::string lieu = ou + " (" + g.scenario + "), " + cle;
            if (cle == "scenario") continue;
            if (cle == "conduite") {
                g.conduite = lire_section(t, valeur, lieu);
                continue;
            }
            const auto s = std::find_if(facultatives.begin(), facultatives.end(), [&nom = cle](const auto& f) { return nom == f.first; });
            if (s == facultatives.end()) throw entree_invalide(ou, "section inconnue : " + cle);
            *s->second = lire_section(t, valeur, lieu);
        }
        tables.guides.push_back(std::move(g));
    }
    for (const auto& s : scenarios_du_territoire(t))
        if (std::none_of(tables.guides.begin(), tables.guides.end(), [&](const auto& g) { return g.scenario == s.id; }))
            throw entree_invalide("guides", "aucun guide pour " + std::string(s.id));

    std::set<std::pair<std::string, std::string>> cles;
    i = 0;
    for (const auto& entree : donnees["questions"]) {
        const std::string ou = "question " + std::to_string(++i);
        if (!entree.is_object()) throw entree_invalide(ou, "objet attendu");
        QuestionPlan q;
        q.scenario = texte_requis(entree, "scenario", ou);
        q.cle = texte_requis(entree, "cle", ou);
        q.theme = texte_requis(entree, "theme", ou);
        q.texte = texte_requis(entree, "texte", ou);
        q.source = guide_preparation(t, page_requise(entree, ou));
        if (!dans_la_liste(t, q.scenario)) throw entree_invalide(ou, "scénario inconnu : " + q.scenario);
        if (q.theme != "lieux" && q.theme != "parcours" && q.theme != "moyens")
            throw entree_invalide(ou, "thème inconnu : " + q.theme);
        if (!cles.emplace(q.scenario, q.cle).second) throw entree_invalide(ou, "clé en double : " + q.scenario + "/" + q.cle);
        tables.questions.push_back(std::move(q));
    }
    return tables;
}

const TablesPlansCrise& tables_plans_crise(Territoire t) {
    switch (t) {
        case Territoire::etats_unis: {
            static const TablesPlansCrise us = charger(t);
            return us;
        }
        case Territoire::royaume_uni: {
            static const TablesPlansCrise uk = charger(t);
            return uk;
        }
        case Territoire::france: break;
    }
    static const TablesPlansCrise fr = charger(Territoire::france);
    return fr;
}

const GuideScenario* trouver_guide(Territoire t, std::string_view scenario) {
    const auto& guides = tables_plans_crise(t).guides;
    const auto it = std::find_if(guides.begin(), guides.end(), [&](const auto& g) { return g.scenario == scenario; });
    return it == guides.end() ? nullptr : &*it;
}

const QuestionPlan* trouver_question(Territoire t, std::string_view scenario, std::string_view cle) {
    const auto& questions = tables_plans_crise(t).questions;
    const auto it = std::find_if(questions.begin(), questions.end(),
                                 [&](const auto& q) { return q.scenario == scenario && q.cle == cle; });
    return it == questions.end() ? nullptr : &*it;
}

nlohmann::ordered_json texte_source_json(const std::optional<TexteSource>& section) {
    if (!section) return nullptr;
    nlohmann::ordered_json j;
    j["texte"] = section->texte;
    j["source"] = source_reference_json(section->source);
    return j;
}

nlohmann::ordered_json guide_scenario_json(const GuideScenario& g) {
    nlohmann::ordered_json j;
    j["scenario"] = g.scenario;
    j["conduite"] = texte_source_json(g.conduite);
    j["abri"] = texte_source_json(g.abri);
    j["lieux"] = texte_source_json(g.lieux);
    j["parcours"] = texte_source_json(g.parcours);
    j["sans_voiture"] = texte_source_json(g.sans_voiture);
    return j;
}

}  // namespace tarvik::preparation
