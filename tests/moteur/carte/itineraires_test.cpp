#include "moteur/carte/itineraires.h"

#include <gtest/gtest.h>

#include "tests/kit/kit.h"

namespace tarvik::carte {
namespace {

TEST(ZonesItineraires, AZoneIsSupersededOnlyByANewerBuildOfItsOwnNetwork) {
    test::DossierTemporaire dossier;
    const auto zone = [&](const std::string& nom, const std::string& texte) { dossier.ecrire("zones/" + nom, texte); };
    zone("france", "Zone France\nConstruction du graphe : 2026-03-01 reseau\n");
    zone("belgique", "Construction du graphe : 2026-06-01 reseau \r\n");
    zone("corse", "aucune ligne de construction\n");
    // The "us" network is compared only with itself.
    zone("us-est", "Construction du graphe : 2026-01-01\n");
    zone("us-ouest", "Construction du graphe : 2026-01-01\n");
    zone(".cachee", "Construction du graphe : 2027-01-01\n");
    fs::create_directories(dossier / "zones/dossier");

    EXPECT_EQ(preparer_itineraires(dossier / "zones"), (std::vector<std::string>{"corse", "dossier", "france"}));
    EXPECT_TRUE(preparer_itineraires(dossier / "absent").empty());
}

}  // namespace
}  // namespace tarvik::carte
