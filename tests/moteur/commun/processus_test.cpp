#include "moteur/commun/processus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/kit/kit.h"

namespace tarvik {
namespace {

TEST(NomExecutableProcessus, OwnProcessAndMissingProcess) {
    EXPECT_EQ(nom_executable_processus(::getpid()), "tests_moteur");
    EXPECT_EQ(nom_executable_processus(0), std::nullopt);
    EXPECT_EQ(nom_executable_processus(-1), std::nullopt);
    EXPECT_EQ(nom_executable_processus(999999999), std::nullopt);
}

TEST(CheminOutil, DataRootFirstThenTheBundleResources) {
    test::DossierTemporaire d;
    const fs::path racine = d / "racine";
    const fs::path exe = d / "Tarvik.app/Contents/MacOS/tarvik";
    const fs::path dans_racine = racine / "outils/llama/llama-server";
    const fs::path dans_paquet = d / "Tarvik.app/Contents/Resources/outils/llama/llama-server";

    EXPECT_EQ(chemin_outil(racine, "llama/llama-server", exe), std::nullopt);
    d.ecrire("Tarvik.app/Contents/Resources/outils/llama/llama-server", "#!");
    EXPECT_EQ(chemin_outil(racine, "llama/llama-server", exe), dans_paquet);
    EXPECT_EQ(chemin_outil(racine, "llama/llama-server", std::nullopt), std::nullopt);
    d.ecrire("racine/outils/llama/llama-server", "#!");
    EXPECT_EQ(chemin_outil(racine, "llama/llama-server", exe), dans_racine);
    // A folder of that name is not a program.
    fs::create_directories(racine / "outils/valhalla/bin/valhalla_service");
    EXPECT_EQ(chemin_outil(racine, "valhalla/bin/valhalla_service", exe), std::nullopt);
}

}  // namespace
}  // namespace tarvik
