// The hazard sites the review benchmarks measure against: 60 nuclear
// plants and 2,000 industrial sites around the households' places.
#pragma once

#include <string>
#include <vector>

#include "moteur/preparation/sites_risques.h"

namespace tarvik::bancs {

inline std::vector<preparation::SiteRisque> sites_banc() {
    std::vector<preparation::SiteRisque> s;
    for (int i = 0; i < 60; ++i) s.push_back({"Centrale " + std::to_string(i), "nucleaire", 2.0 + i * 0.1, 45.1, 20.0, true});
    for (int i = 0; i < 2000; ++i) s.push_back({"Usine " + std::to_string(i), "seveso", 1.0 + i * 0.001, 45.05, std::nullopt, false});
    return s;
}

}  // namespace tarvik::bancs
