// The JSON form of a place's analysis: the nearest hazardous sites, one
// line per scenario with its checklist state, the next chimney sweep and
// boiler service, and the order of the members of the whole answer. What
// goes into them is the preparation engine's work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/foyer/territoire.h"

namespace tarvik::foyer {

// A nuclear installation or a Seveso site near the place.
struct SiteProche {
    std::string nom;
    double distance_km = 0;
    std::optional<double> rayon_km;  // none: the site has no planning zone
    bool dans_le_rayon = false;
    bool iode = false;               // iodine tablets handed out in advance there
};

// A reason as a key for the interface, with its values (null: none).
struct MotifAnalyse {
    std::string cle;
    nlohmann::ordered_json valeurs;
};

struct LigneScenario {
    DescriptionScenario scenario;
    bool actif = false;
    bool propose = false;
    std::vector<std::string> raisons;
    std::vector<MotifAnalyse> motifs;
    std::int64_t faites = 0;
    std::int64_t total = 0;
};

struct Echeance {
    std::string prochain;  // YYYY-MM-DD
    std::int64_t jours_restants = 0;
};

struct AnalyseHabitation {
    nlohmann::ordered_json habitation;  // the place in its own JSON form
    std::optional<SiteProche> centrale;
    std::optional<SiteProche> seveso;
    nlohmann::ordered_json donnees_risques;
    nlohmann::ordered_json inondation_carte;
    std::vector<LigneScenario> scenarios;
    nlohmann::ordered_json constats = nlohmann::ordered_json::object();  // the findings, written in their order
    std::optional<Echeance> ramonage;
    std::optional<Echeance> entretien_chaudiere;
};

nlohmann::ordered_json site_en_json(const std::optional<SiteProche>& site);
nlohmann::ordered_json ligne_scenario_en_json(const LigneScenario& ligne);
nlohmann::ordered_json echeance_en_json(const std::optional<Echeance>& echeance);
nlohmann::ordered_json analyse_en_json(const AnalyseHabitation& analyse);

}  // namespace tarvik::foyer
