// Checks of one meeting point or one route of a crisis plan against the
// hazard of its scenario: the map's hazard sites, its flood zones and the
// relief. Each check gives short sentences (constats) with a state and, for
// threats, a key and the figures behind it. No check fails: a missing input
// is an "inconnu" constat or nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/reglages.h"
#include "moteur/preparation/inondation.h"
#include "moteur/preparation/profils.h"
#include "moteur/preparation/sites_risques.h"

namespace tarvik::preparation {

using foyer::Position;  // longitude, latitude
using foyer::Territoire;

enum class EtatConstat { sur = 0, menace = 1, info = 2, inconnu = 3 };

struct Constat {
    EtatConstat etat = EtatConstat::info;
    std::string texte;
    std::string cle;                   // threats only
    nlohmann::ordered_json valeurs;    // threats only; null otherwise
    std::optional<SourceReference> source;  // the point and route checks set none
};
// `etat`, `texte`, `source` (null when none), then `cle` and `valeurs` when set.
nlohmann::ordered_json constat_json(const Constat& constat);

using RechercheRelief = std::function<std::optional<double>(double lon, double lat)>;

struct ContexteRisques {
    std::optional<std::vector<SiteRisque>> sites;  // none: no hazard-site source was read
    std::optional<RechercheInondation> inondation;
    std::optional<RechercheRelief> relief;  // only when elevation tiles are installed
};

double distance_haversine_km(double lon1, double lat1, double lon2, double lat2);
double rayon_nucleaire_defaut_km(Territoire territoire);

// The sites, in list order, that concern a position for the scenario.
std::vector<SiteRisque> sites_concernes(const std::string& scenario, const std::vector<SiteRisque>& sites,
                                        Position position, Territoire territoire);
std::string nom_du_site(const SiteRisque& site, Territoire territoire);
std::string libelle_zone_inondable(Territoire territoire, const std::string& genre);
std::string noms_zones_inondables(const std::vector<ZoneInondable>& zones, Territoire territoire);

struct VerificationPoint {
    std::vector<Constat> constats;
    bool relief_connu = false;
    double denivele = 0;  // altitude of the point minus that of home
};
VerificationPoint verifier_point_plan(const std::string& scenario, std::optional<Position> lieu, Position point,
                                      const ContexteRisques& contexte, Territoire territoire);

struct VerificationItineraire {
    std::vector<Constat> constats;
    double longueur_km = 0;
    std::optional<Position> arrivee;
};
VerificationItineraire verifier_itineraire_plan(const std::string& scenario, const foyer::ElementCarte& trace,
                                                std::optional<Position> lieu, const ContexteRisques& contexte,
                                                Territoire territoire);

}  // namespace tarvik::preparation
