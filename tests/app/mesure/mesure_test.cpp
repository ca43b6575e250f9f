#include "app/mesure/mesure.h"

#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::lire_texte;
constexpr std::int64_t jour_ms = 86'400'000;

class MesureFichier : public ::testing::Test {
protected:
    tarvik::test::DossierTemporaire dossier;
    EtatMesure etat{dossier / "mesure.json"};
    tarvik::test::HorlogeFixe horloge{20'000 * jour_ms + 5'000};
};

TEST_F(MesureFichier, RecordRoundTripsInItsKeyOrderAndBadFilesGiveTheDefault) {
    Mesure m;
    m.active = false;
    m.premier_jour = 19'990;
    m.anterieur = true;
    m.etapes = {"territoire", "foyer"};
    m.etapes_signalees = {"territoire"};
    ecrire_mesure(etat, m);
    EXPECT_EQ(lire_texte(etat.chemin),
              R"({"active":false,"premier_jour":19990,"signale_le":null,"anterieur":true,)"
              R"("etapes":["territoire","foyer"],"etapes_signalees":["territoire"]})");
    EXPECT_EQ(lire_mesure(etat.chemin), m);

    for (const char* texte : {"", "[]", "{", R"({"active": 1})", R"({"premier_jour": -3})", R"({"etapes": [1]})",
                              R"({"active": true, "active": false})", "{\"etapes\": [\"\xff\"]}"}) {
        dossier.ecrire("mesure.json", texte);
        EXPECT_EQ(lire_mesure(etat.chemin), Mesure{}) << texte;
    }
    dossier.ecrire("mesure.json", R"({"autre": 3, "signale_le": 19000})");
    EXPECT_EQ(lire_mesure(etat.chemin).signale_le, 19'000u) << "unknown keys are skipped";
}

TEST_F(MesureFichier, FirstDayIsTodayOnAFreshFolderAndTheOldestEntryOtherwise) {
    fixer_premier_jour(etat, horloge);
    Mesure m = lire_mesure(etat.chemin);
    EXPECT_EQ(m.premier_jour, 20'000u);
    EXPECT_FALSE(m.anterieur);

    // An installation older than the measurement: its oldest own entry counts,
    // not mesure.json itself nor what lies deeper.
    fs::remove(etat.chemin);
    dossier.ecrire("appareil.json", "{}");
    dossier.ecrire("carte/vieux.pmtiles", "x");
    fs::create_directories(dossier / "foyer");
    const auto maintenant = std::chrono::file_clock::from_sys(
        std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(horloge.maintenant_ms())));
    for (const char* nom : {"appareil.json", "carte", "foyer"}) fs::last_write_time(dossier / nom, maintenant);
    fs::last_write_time(dossier / "carte/vieux.pmtiles", maintenant - std::chrono::hours(24 * 300));
    fs::last_write_time(dossier / "foyer", maintenant - std::chrono::hours(24 * 30));
    fixer_premier_jour(etat, horloge);
    m = lire_mesure(etat.chemin);
    EXPECT_EQ(m.premier_jour, 19'970u);
    EXPECT_TRUE(m.anterieur);

    // Set once: a later start keeps it.
    horloge.avancer_ms(50 * jour_ms);
    fixer_premier_jour(etat, horloge);
    EXPECT_EQ(lire_mesure(etat.chemin).premier_jour, 19'970u);
}

TEST_F(MesureFichier, AWriteFailureAtStartIsPrintedAndStartGoesOn) {
    fs::create_directories(dossier / "mesure.json.provisoire");  // the writer's temporary cannot be made
    testing::internal::CaptureStderr();
    fixer_premier_jour(etat, horloge);
    const std::string erreurs = testing::internal::GetCapturedStderr();
    EXPECT_EQ(erreurs.rfind("Compteur d'ouvertures : ", 0), 0u) << erreurs;
}

TEST_F(MesureFichier, StepsAreCountedOnlyOnceAndOnlyFromAFirstRun) {
    EXPECT_FALSE(noter_etape_parcours(etat, "foyer", false)) << "a journey not begun on a first run";
    EXPECT_TRUE(noter_etape_parcours(etat, "territoire", true));
    EXPECT_TRUE(noter_etape_parcours(etat, "foyer", false));
    EXPECT_FALSE(noter_etape_parcours(etat, "foyer", true)) << "once each";
    EXPECT_FALSE(noter_etape_parcours(etat, "reglages", true)) << "unknown step";
    EXPECT_TRUE(noter_etape_parcours(etat, "geste", true));
    EXPECT_EQ(lire_mesure(etat.chemin).etapes, (std::vector<std::string>{"territoire", "foyer", "geste"}));

    Mesure m = lire_mesure(etat.chemin);
    m.anterieur = true;
    ecrire_mesure(etat, m);
    EXPECT_FALSE(noter_etape_parcours(etat, "fin", true)) << "an older installation records no step";
    m.anterieur = false;
    m.active = false;
    ecrire_mesure(etat, m);
    EXPECT_FALSE(noter_etape_parcours(etat, "fin", true)) << "measurement off";
}

}  // namespace
}  // namespace tarvik::app
