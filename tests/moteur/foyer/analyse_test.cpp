#include "moteur/foyer/analyse.h"

#include <gtest/gtest.h>

namespace tarvik::foyer {
namespace {

TEST(AnalyseHabitation, RecordsAndMemberOrder) {
    AnalyseHabitation a;
    a.habitation = {{"id", 3}};
    a.centrale = SiteProche{"Site A", 12.5, std::nullopt, false, true};
    a.scenarios.push_back({{"socle", "Socle", "Le minimum"}, true, false, {}, {}, 0, 0});
    LigneScenario l{{"inondation", "Inondation", "Crue"}, false, true, {"Zone inondable."}, {}, 2, 5};
    l.motifs.push_back({"zone-inondable", nullptr});
    l.motifs.push_back({"distance", {{"km", 2}}});
    a.scenarios.push_back(l);
    a.constats = {{"alertes", nlohmann::ordered_json::array()}};
    a.ramonage = Echeance{"2025-10-01", 42};
    EXPECT_EQ(analyse_en_json(a).dump(),
              R"({"habitation":{"id":3},)"
              R"("centrale":{"nom":"Site A","distance_km":12.5,"rayon_km":null,"dans_le_rayon":false,"iode":true},)"
              R"("seveso":null,"donnees_risques":null,"inondation_carte":null,"scenarios":[)"
              R"({"scenario":{"id":"socle","titre":"Socle","resume":"Le minimum"},"actif":true,"propose":false,"raisons":[],"motifs":[],"faites":0,"total":0},)"
              R"({"scenario":{"id":"inondation","titre":"Inondation","resume":"Crue"},"actif":false,"propose":true,"raisons":["Zone inondable."],)"
              R"("motifs":[{"cle":"zone-inondable"},{"cle":"distance","valeurs":{"km":2}}],"faites":2,"total":5}],)"
              R"("alertes":[],"ramonage":{"prochain":"2025-10-01","jours_restants":42},"entretien_chaudiere":null})");

    a.constats = {{"ramonage", 1}};
    EXPECT_THROW(analyse_en_json(a), Erreur);
}

}  // namespace
}  // namespace tarvik::foyer
