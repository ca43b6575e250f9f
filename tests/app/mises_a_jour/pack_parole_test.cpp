// The speech pack scripts/pack-parole makes, installed as any signed
// package is, on a data root that had no speech at all: dictation, the
// natural voice and the inventory must then find what it brought.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/app/mises_a_jour/aide_paquets.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/parole_reelle.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using tarvik::test::DossierTemporaire;
using tarvik::test::guillemets;
using tarvik::test::VariableTemporaire;

// Drops the line breaks at the end, then keeps what follows the last one left: "a\nb\n" gives "b".
// Text without a break comes back whole, and text made only of breaks comes back empty.
std::string derniere_ligne(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    const auto n = s.rfind('\n');
    return n == std::string::npos ? s : s.substr(n + 1);
}

TEST(PackParole, InstalleRendLaDicteeEtLaVoixALaMaison) {
    // A missing tool fails the test rather than skipping it.
    ASSERT_TRUE(tarvik::test::outils_parole()) << "scripts/whisper-cli, scripts/modeles-parole, scripts/sherpa-onnx";
    DossierTemporaire d;
    const fs::path pack = d / "pack-parole", racine = d / "racine";
    fs::create_directories(racine / "audio");
    const auto fait = tarvik::test::lancer(tarvik::test::dossier_scripts() + "/pack-parole --cle " +
                                           guillemets(test::cle_essai().string()) + " --sortie " +
                                           guillemets(pack.string()) + " --version 2026.12");
    ASSERT_EQ(fait.code, 0) << fait.texte;
    // These two variables and the short PATH keep the machine's own recogniser or model from
    // answering in place of the pack's.
    VariableTemporaire sans_programme{"PELMUN_WHISPER", std::nullopt};
    VariableTemporaire sans_modele{"PELMUN_MODELE_DICTEE", std::nullopt};
    VariableTemporaire path{"PATH", "/usr/bin:/bin"};
    VariableTemporaire audio{"TARVIK_AUDIO_ESSAI", (racine / "audio").string()};
    // Each call starts a new process, so what one leaves to the next goes through files under
    // racine. Error output is dropped to keep it away from the answers.
    const auto commande = [&](const std::string& suite) {
        return tarvik::test::lancer(tarvik::test::programme_commande() + " --racine " + guillemets(racine.string()) +
                                    " " + suite + " 2>/dev/null");
    };
    // The state before installing must be false for both, or the same questions answered true
    // afterwards would prove nothing.
    ASSERT_EQ(derniere_ligne(commande("voix_naturelle '{}'").texte), "false");
    ASSERT_EQ(nlohmann::json::parse(derniere_ligne(commande("statut '{}'").texte))["dictee"], false);

    // The argument is JSON, full of double quotes, and goes through a shell: guillemets() keeps it
    // in one piece.
    const auto installe = commande("installer_mise_a_jour " +
                                   guillemets(nlohmann::json{{"dossier", pack.string()}}.dump()));
    ASSERT_EQ(installe.code, 0) << installe.texte;
    const auto installation = nlohmann::json::parse(derniere_ligne(installe.texte));
    EXPECT_EQ(installation["nom"], "Parole");
    EXPECT_EQ(installation["version"], "2026.12");

    EXPECT_EQ(derniere_ligne(commande("voix_naturelle '{}'").texte), "true");
    EXPECT_EQ(nlohmann::json::parse(derniere_ligne(commande("statut '{}'").texte))["dictee"], true);
    const auto inventaire = nlohmann::json::parse(derniere_ligne(commande("inventaire '{}'").texte));
    // Stays false when no row has this name, so a missing row fails like an absent program.
    bool whisper = false;
    for (const auto& c : inventaire["composants"])
        if (c["nom"] == "Reconnaissance vocale (whisper-cli)") whisper = c["present"].get<bool>();
    EXPECT_TRUE(whisper);

    // A dictation, with nothing but what the pack brought.
    const std::string phrase = "Il faut de l'eau potable, un abri et une couverture de survie.";
    // The sentence is spoken into the folder that TARVIK_AUDIO_ESSAI names, which was created at
    // the start because espeak-ng writes only the file.
    ASSERT_EQ(tarvik::test::lancer("espeak-ng -v fr -w " + guillemets((racine / "audio/entree.wav").string()) + " " +
                                   guillemets(phrase))
                  .code,
              0);
    // Both commands go in one run, with a pause between them: a dictation begun in one process
    // could not be ended by another.
    const auto dictee = commande("commencer_dictee '{}' --pause 4000 terminer_dictee '{}'");
    const std::string reponse = derniere_ligne(dictee.texte);
    ASSERT_FALSE(reponse.empty());
    // An answer that does not open with a quote is no JSON string; stopping here shows the whole
    // output instead of a parse exception.
    ASSERT_EQ(reponse.front(), '"') << dictee.texte;
    const std::string texte = nlohmann::json::parse(reponse).get<std::string>();
    std::cout << "espeak-ng French dictated through the speech pack (whisper base): WER "
              << tarvik::test::taux_erreur_mots(phrase, texte) << " (" << texte << ")\n";
    // Recognition of a synthetic voice is not exact, so two words found again are enough. The
    // error rate is printed, not judged.
    EXPECT_GE(tarvik::test::mots_retrouves(phrase, texte), 2u) << texte;
}

}  // namespace
}  // namespace tarvik::app
