// The lock and the vault through the real start-up assembly and commands.
#include <gtest/gtest.h>

#include "app/coffre/coffre.h"
#include "app/demarrage/assemblage.h"
#include "app/plateforme/trousseau_memoire.h"
#include "app/verrou/verrou.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

class Installation : public ::testing::Test {
protected:
    // Starts (or restarts) the program's core on the same data root.
    void demarrer() {
        noyau.reset();
        noyau = assembler_noyau({racine.chemin(), racine / "donnees"}, pont, cle, trousseau);
    }
    // The answer's JSON text, or the failure sentence.
    std::string appeler(const std::string& nom, const json& args = json::object()) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        noyau->poster({cle, "interface://app/index.html", "main", test::appel_json(nom, args, r)});
        EXPECT_TRUE(r->attendre(std::chrono::seconds(60))) << nom;
        if (auto e = r->erreur()) return *e;
        return r->texte();
    }
    std::string coffre_json() { return tarvik::test::lire_texte(racine / "donnees/coffre.json"); }

    tarvik::test::DossierTemporaire racine;
    std::shared_ptr<TrousseauMemoire> trousseau = std::make_shared<TrousseauMemoire>();
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    std::string cle = nouvelle_cle_invocation();
    std::unique_ptr<Noyau> noyau;
};

TEST_F(Installation, FirstCodeSealsTheVaultAndARestartStaysLockedUntilTheCode) {
    demarrer();
    EXPECT_EQ(appeler("etat_verrou"), R"({"actif":false,"contrainte":false,"attente_s":0})");
    const json chiffrement = json::parse(appeler("etat_chiffrement"));
    EXPECT_EQ(chiffrement["actif"], true);
    EXPECT_EQ(chiffrement["protection"], "trousseau");
    EXPECT_EQ(chiffrement["foyer_chiffre"], true);
    EXPECT_EQ(trousseau->taille(), 1u);

    EXPECT_EQ(appeler("definir_code_verrou", {{"actuel", nullptr}, {"nouveau", "1234567"}}),
              "Sur ordinateur, le code doit compter au moins 8 caractères.");
    EXPECT_EQ(appeler("definir_code_verrou", {{"actuel", nullptr}, {"nouveau", "  élève été  "}}), "null")
        << "eight characters after trimming, sixteen bytes";
    const auto vault = lire_coffre(racine / "donnees");
    EXPECT_EQ(vault->scelle.protection, ModeProtection::code);
    EXPECT_FALSE(vault->precedent);
    EXPECT_EQ(trousseau->taille(), 0u) << "the keychain item goes once the code seals the key";
    EXPECT_EQ(appeler("retirer_code_verrou", {{"actuel", "élève été"}}),
              "Sur ordinateur, le code est obligatoire : sans lui, les données ne s'ouvriraient que sur cette machine.");

    demarrer();
    EXPECT_EQ(appeler("etat_verrou"), R"({"actif":true,"contrainte":false,"attente_s":0})");
    EXPECT_EQ(appeler("lire_parametres"), "Données personnelles verrouillées : déverrouillez Tarvik.");
    EXPECT_EQ(json::parse(appeler("etat_chiffrement"))["actif"], false);
    EXPECT_EQ(appeler("deverrouiller", {{"code", "faux code"}}), R"({"issue":"refuse","attente_s":0})");
    EXPECT_EQ(appeler("deverrouiller", {{"code", " élève été "}}), R"({"issue":"ouvert"})");
    EXPECT_EQ(json::parse(appeler("etat_chiffrement"))["actif"], true);
    ASSERT_FALSE(pont->evenements.empty());
    EXPECT_EQ(pont->evenements.back().first, "territoire") << "the reopened household announces its territory";
    EXPECT_NE(appeler("lire_parametres").find("\"messagerie\""), std::string::npos);
    // The counters went back to 0 with the right code.
    EXPECT_EQ(lire_verrou(racine / "donnees/verrou.json").enregistrement.erreurs, 0u);
}

TEST_F(Installation, AWrongCurrentCodeChangesNeitherFileAndSealsNothing) {
    demarrer();
    ASSERT_EQ(appeler("definir_code_verrou", {{"actuel", nullptr}, {"nouveau", "premier code"}}), "null");
    const std::string avant = coffre_json();
    EXPECT_EQ(appeler("definir_code_verrou", {{"actuel", "pas le bon"}, {"nouveau", "second code"}}), "Code incorrect.");
    EXPECT_EQ(coffre_json(), avant) << "the key was never sealed under a code the caller chose";
    EXPECT_EQ(lire_verrou(racine / "donnees/verrou.json").enregistrement.erreurs, 1u);

    EXPECT_EQ(appeler("definir_code_verrou", {{"actuel", "premier code"}, {"nouveau", "second code"}}), "null");
    const auto vault = lire_coffre(racine / "donnees");
    EXPECT_FALSE(vault->precedent);
    demarrer();
    EXPECT_EQ(appeler("deverrouiller", {{"code", "premier code"}}), R"({"issue":"refuse","attente_s":0})");
    EXPECT_EQ(appeler("deverrouiller", {{"code", "second code"}}), R"({"issue":"ouvert"})");
    EXPECT_EQ(json::parse(appeler("etat_chiffrement"))["actif"], true);
}

TEST_F(Installation, DuressCodeRulesAndTheErasureItTriggers) {
    demarrer();
    EXPECT_EQ(appeler("definir_code_contrainte", {{"actuel", "x"}, {"contrainte", "secours"}}),
              "Définissez d'abord un code de verrouillage.");
    ASSERT_EQ(appeler("definir_code_verrou", {{"actuel", nullptr}, {"nouveau", "code du foyer"}}), "null");
    EXPECT_EQ(appeler("definir_code_contrainte", {{"actuel", "code du foyer"}, {"contrainte", "abc"}}),
              "Le code doit compter au moins 4 caractères.");
    EXPECT_EQ(appeler("definir_code_contrainte", {{"actuel", "code du foyer"}, {"contrainte", "code du foyer"}}),
              "Le code de contrainte doit être différent du code de verrouillage.");
    ASSERT_EQ(appeler("definir_code_contrainte", {{"actuel", "code du foyer"}, {"contrainte", "au secours"}}), "null");
    EXPECT_EQ(appeler("definir_code_verrou", {{"actuel", "code du foyer"}, {"nouveau", " au secours "}}),
              "Le code de verrouillage doit être différent du code de contrainte.");
    const std::string ancien_id = lire_coffre(racine / "donnees")->identifiant;
    racine.ecrire("exports/tarvik-sauvegarde-20261216-1030.tarvik", "archive");
    racine.ecrire("donnees/radio/messages.jsonl", "RDV au gymnase");

    demarrer();
    EXPECT_EQ(appeler("deverrouiller", {{"code", "au secours"}}), R"({"issue":"efface"})");
    EXPECT_FALSE(std::filesystem::exists(racine / "donnees/verrou.json"));
    EXPECT_FALSE(std::filesystem::exists(racine / "donnees/radio/messages.jsonl"));
    EXPECT_TRUE(std::filesystem::is_empty(racine / "exports"));
    const auto nouveau = lire_coffre(racine / "donnees");
    ASSERT_TRUE(nouveau);
    EXPECT_NE(nouveau->identifiant, ancien_id);
    EXPECT_EQ(appeler("etat_verrou"), R"({"actif":false,"contrainte":false,"attente_s":0})");
    EXPECT_EQ(json::parse(appeler("etat_chiffrement"))["foyer_chiffre"], true);
}

TEST_F(Installation, ADamagedLockFileKeepsTheLockAndTheVaultVouchesForTheCode) {
    demarrer();
    ASSERT_EQ(appeler("definir_code_verrou", {{"actuel", nullptr}, {"nouveau", "code du foyer"}}), "null");
    racine.ecrire("donnees/verrou.json", "{\"code\": tronqué");
    demarrer();
    EXPECT_EQ(json::parse(appeler("etat_verrou"))["actif"], true) << "a damaged file never opens the lock";
    EXPECT_EQ(appeler("lire_parametres"), "Données personnelles verrouillées : déverrouillez Tarvik.");
    EXPECT_EQ(appeler("deverrouiller", {{"code", "code du foyer"}}), R"({"issue":"ouvert"})");
    EXPECT_TRUE(lire_verrou(racine / "donnees/verrou.json").enregistrement.code) << "the record is whole again";

    // Deleting the file does not reset anything either: the vault still asks for the code.
    std::filesystem::remove(racine / "donnees/verrou.json");
    demarrer();
    EXPECT_EQ(appeler("deverrouiller", {{"code", "devine"}}), R"({"issue":"refuse","attente_s":3600})");
}

TEST_F(Installation, BiometricsSendTheUserToTheCodeAndErasureNeedsTheWord) {
    demarrer();
    EXPECT_EQ(appeler("etat_biometrie"), R"({"type":null,"active":false,"permise":false})");
    EXPECT_EQ(json::parse(appeler("deverrouiller_biometrie"))["issue"], "code");
    for (const char* mot : {"effacer", "EFFACER.", "ERASE", ""})
        EXPECT_EQ(appeler("effacer_donnees_personnelles", {{"confirmation", mot}}),
                  "Recopiez EFFACER pour confirmer l'effacement.")
            << mot;
    std::filesystem::create_directories(racine / "dehors");
    racine.ecrire("dehors/garde.txt", "à garder");
    std::filesystem::create_directories(racine / "exports");
    std::filesystem::create_symlink(racine / "dehors/garde.txt", racine / "exports/lien");
    racine.ecrire("recus/photo.jpg", "jpeg");
    const json rapport = json::parse(appeler("effacer_donnees_personnelles", {{"confirmation", "  EFFACER\n"}}));
    EXPECT_EQ(rapport["documents_retires"], 0);
    EXPECT_TRUE(rapport["avertissements"].empty()) << rapport.dump();
    EXPECT_GE(rapport["fichiers"].get<int>(), 3);
    EXPECT_EQ(tarvik::test::lire_texte(racine / "dehors/garde.txt"), "à garder") << "a link's target is not touched";
    EXPECT_TRUE(std::filesystem::is_directory(racine / "exports"));
    EXPECT_TRUE(std::filesystem::is_empty(racine / "recus"));
}

TEST_F(Installation, ThePhcStringsVerifyWithAnotherImplementation) {
    tarvik::test::exiger_python_cryptography();
    const std::string phc = hacher_code("chat perché");
    const std::string script = "from argon2 import PasswordHasher; import sys; PasswordHasher().verify(sys.argv[1], sys.argv[2])";
    EXPECT_EQ(tarvik::test::lancer(std::string(tarvik::test::python_systeme) + " -c " + tarvik::test::guillemets(script) + " " +
                           tarvik::test::guillemets(phc) + " " + tarvik::test::guillemets("chat perché"))
                  .code,
              0);
}

}  // namespace
}  // namespace tarvik::app
