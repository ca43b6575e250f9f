// The crisis operation record and the scenario lists it is checked against.
#include "moteur/foyer/operation.h"

#include <algorithm>
#include <array>

#include "moteur/commun/erreur.h"

namespace tarvik::foyer {

namespace {

constexpr std::array<ScenarioTerritoire, 19> scenarios_france{{
    {"socle", "Socle commun"},
    {"coupure", "Coupure d'électricité ou de réseaux"},
    {"inondation", "Inondation"},
    {"submersion", "Submersion marine"},
    {"feu-foret", "Feu de forêt"},
    {"seisme", "Séisme"},
    {"mouvement-terrain", "Mouvement de terrain"},
    {"tempete", "Tempête"},
    {"ouragan", "Cyclone"},
    {"chaleur", "Canicule"},
    {"tempete-hivernale", "Grand froid et neige"},
    {"avalanche", "Avalanche"},
    {"volcan", "Éruption volcanique"},
    {"nucleaire", "Accident nucléaire"},
    {"industriel", "Accident industriel"},
    {"barrage", "Rupture de barrage"},
    {"pandemie", "Épidémie"},
    {"conflit", "Conflit armé"},
    {"violences-urbaines", "Violences urbaines"},
}};

constexpr std::array<ScenarioTerritoire, 18> scenarios_etats_unis{{
    {"socle", "Common basics"},
    {"coupure", "Power outage"},
    {"inondation", "Flood"},
    {"ouragan", "Hurricane"},
    {"tornade", "Tornado"},
    {"tempete", "Severe storm"},
    {"tempete-hivernale", "Winter storm"},
    {"chaleur", "Extreme heat"},
    {"feu-foret", "Wildfire"},
    {"seisme", "Earthquake"},
    {"tsunami", "Tsunami"},
    {"volcan", "Volcano"},
    {"nucleaire", "Nuclear emergency"},
    {"industriel", "Chemical emergency"},
    {"pandemie", "Pandemic"},
    {"conflit", "Armed conflict"},
    {"violences-urbaines", "Civil unrest"},
    {"meteo-espace", "Space weather"},
}};

constexpr std::array<ScenarioTerritoire, 12> scenarios_royaume_uni{{
    {"socle", "Common basics"},
    {"coupure", "Power cut"},
    {"inondation", "Flooding"},
    {"tempete", "Storm"},
    {"tempete-hivernale", "Severe cold and snow"},
    {"chaleur", "Heatwave"},
    {"secheresse", "Drought"},
    {"feu-foret", "Wildfire"},
    {"nucleaire", "Radiation emergency"},
    {"industriel", "Chemical incident"},
    {"pandemie", "Pandemic"},
    {"conflit", "Armed conflict"},
}};

const ScenarioTerritoire* chercher(std::span<const ScenarioTerritoire> liste, std::string_view cle) {
    auto it = std::find_if(liste.begin(), liste.end(), [&](const ScenarioTerritoire& s) { return s.id == cle; });
    return it == liste.end() ? nullptr : &*it;
}

}  // namespace

std::span<const ScenarioTerritoire> scenarios_territoire(Territoire territoire) {
    switch (territoire) {
        case Territoire::etats_unis: return scenarios_etats_unis;
        case Territoire::royaume_uni: return scenarios_royaume_uni;
        case Territoire::france: break;
    }
    return scenarios_france;
}

std::string decrire_scenario(Territoire territoire, std::string_view cle, std::string_view repli) {
    if (auto s = chercher(scenarios_territoire(territoire), cle)) return std::string(s->titre);
    // France's list first for the keys it has, then the lists holding the rest.
    for (auto t : {Territoire::france, Territoire::etats_unis, Territoire::royaume_uni})
        if (auto s = chercher(scenarios_territoire(t), cle)) return std::string(s->titre);
    return std::string(repli);
}

std::optional<OperationEnCours> lire_operation_en_cours(base::Connexion& connexion) {
    const auto territoire = territoire_du_foyer(connexion);
    auto r = connexion.preparer(
        "SELECT o.scenario, o.habitation_id, h.nom, o.debut FROM operation o "
        "LEFT JOIN habitations h ON h.id = o.habitation_id WHERE o.id = 1");
    if (!r.pas()) return std::nullopt;
    OperationEnCours o;
    o.scenario = r.texte(0);
    if (!r.est_nul(1)) o.habitation_id = r.entier(1);
    if (!r.est_nul(2)) o.habitation = r.texte(2);
    o.debut = r.texte(3);
    o.titre = decrire_scenario(territoire, o.scenario,
                               territoire == Territoire::france ? "Scénario inconnu" : "Unknown scenario");
    return o;
}

nlohmann::ordered_json serialiser_operation_en_cours(const std::optional<OperationEnCours>& operation) {
    if (!operation) return nullptr;
    nlohmann::ordered_json j;
    j["scenario"] = operation->scenario;
    j["titre"] = operation->titre;
    j["habitation_id"] = operation->habitation_id ? nlohmann::json(*operation->habitation_id) : nlohmann::json(nullptr);
    j["habitation"] = operation->habitation ? nlohmann::json(*operation->habitation) : nlohmann::json(nullptr);
    j["debut"] = operation->debut;
    return j;
}

void demarrer_operation(base::Connexion& connexion, std::string_view scenario,
                        std::optional<std::int64_t> habitation_id) {
    const auto territoire = territoire_du_foyer(connexion);
    if (!chercher(scenarios_territoire(territoire), scenario))
        throw message_bilingue("Scénario inconnu : " + std::string(scenario), "Unknown scenario: " + std::string(scenario));
    if (habitation_id) {
        // A clear sentence rather than the reference's constraint text.
        auto r = connexion.preparer("SELECT 1 FROM habitations WHERE id = ?1");
        r.lier(1, *habitation_id);
        if (!r.pas()) throw message_bilingue("Lieu d'habitation introuvable.", "Place not found.");
    }
    auto r = connexion.preparer(
        "INSERT INTO operation (id, scenario, habitation_id) VALUES (1, ?1, ?2) "
        "ON CONFLICT (id) DO UPDATE SET scenario = excluded.scenario, habitation_id = excluded.habitation_id");
    r.lier(1, scenario);
    habitation_id ? r.lier(2, *habitation_id) : r.lier_nul(2);
    r.pas();
}

void terminer_operation(base::Connexion& connexion) { connexion.executer("DELETE FROM operation"); }

int fenetre_jours_operation(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "SELECT CAST(julianday('now') - julianday(debut) AS INTEGER) + 1 FROM operation WHERE id = 1");
    if (!r.pas() || r.est_nul(0)) return 7;
    return static_cast<int>(std::clamp<std::int64_t>(r.entier(0), 1, 7));
}

}  // namespace tarvik::foyer
