// The first steps of the preparation review: the nearest hazard sites, the
// place's exposures (nuclear and industrial sites, map flood and US hazard
// zones, declared exposures, the territory's national lists and, in the
// US, the most exposed states), the findings on a missing position or
// hazard layer, and the scenarios the place is exposed to but has not
// retained.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "moteur/preparation/revue.h"

namespace tarvik::preparation {

// Kilometres with one decimal (ties to even on the stored value), trailing
// zeros and point dropped, decimal comma: 2,5; 3; 10.
std::string nombre_fr(double km);

struct SitesProches {
    std::optional<SiteProche> centrale;
    std::optional<SiteProche> seveso;
};
// The nearest nuclear site among those whose radius (their own, else
// `rayon_defaut_km`) holds the position, else the nearest of all; and the
// nearest industrial site. On equal distances the site listed first.
SitesProches sites_les_plus_proches(const std::vector<SiteRisque>& sites, double lon, double lat,
                                    double rayon_defaut_km);

// Steps from the nuclear exposure to the national lists: fills
// `contexte.expositions` and appends "position" or "sites-risques". Reads
// the settings `etat` and `comte` in the UK and the US.
void construire_expositions(ContexteRevue& contexte, const BilanPreparation& bilan,
                            std::vector<Recommandation>& recommandations);

// "scenario-{key}" for each scenario of the summary that an exposure
// proposes and the place has not retained.
void regles_scenarios(const ContexteRevue& contexte, const std::vector<BilanScenario>& resume,
                      std::vector<Recommandation>& recommandations);

}  // namespace tarvik::preparation
