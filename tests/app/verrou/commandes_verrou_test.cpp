// The lock and the vault through the real start-up assembly and commands.
#include <algorithm>
#include <gtest/gtest.h>

#include "app/coffre/coffre.h"
#include "app/demarrage/assemblage.h"
#include "app/entretien/entretien.h"
#include "app/poste_radio/canal_prive.h"
#include "app/appareils_lies/etat_liaison.h"
#include "app/partage/etat_partage.h"
#include "app/plateforme/trousseau_memoire.h"
#include "app/verrou/verrou.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "radio/poste/json_poste.h"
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
    // groupe.json written as the radio folder's writer would, with a channel.
    // With a transfer cut short and the linked-device group beside it.
    void ecrire_groupe() {
        ecrire_radio("groupe.json", R"({"lien":")" + ecrire_lien_canal(canal) + R"("})");
        radio::Transfert t{.id = "pack-1", .genre = "pack", .etat = "en-cours"};
        t.debit = 800;
        ecrire_radio("partage/transferts.json", radio::ecrire_transferts({t}));
        ecrire_radio("foyer.json", radio::ecrire_groupe_appareils({.cle = "k", .actif = true, .nom = "Maison"}));
    }
    void ecrire_radio(const std::string& relatif, const std::string& texte) {
        std::filesystem::create_directories((racine / "donnees/radio" / relatif).parent_path());
        chiffrement::ecrire_selon_dossier(racine / "donnees/radio" / relatif,
                                          std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()));
    }
    // "etat/debit" of each transfer held by the sharing state.
    std::vector<std::string> transferts_en_cours() {
        std::vector<std::string> vus;
        for (const auto& t : transferts_courants(*noyau->etats().obtenir<EtatPartage>("partage", "test")))
            vus.push_back(t.etat + "/" + std::to_string(static_cast<int>(t.debit)));
        return vus;
    }
    std::optional<std::string> groupe_en_cours() {
        const auto g = groupe_courant(*noyau->etats().obtenir<EtatLiaison>("liaison", "test"));
        return g ? std::optional(g->nom) : std::nullopt;
    }
    std::optional<radio::meshtastic::CanalPrive> canal_en_cours() {
        return canal_courant(*noyau->etats().obtenir<EtatCanalPrive>("canal", "test"));
    }
    // Stops the core once its maintenance pass is over.
    void arreter() {
        if (noyau) attendre_entretien_donnees(*noyau->etats().obtenir<Coffre>("coffre", "test"));
        noyau.reset();
    }

    tarvik::test::DossierTemporaire racine;
    std::shared_ptr<TrousseauMemoire> trousseau = std::make_shared<TrousseauMemoire>();
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    std::string cle = nouvelle_cle_invocation();
    std::unique_ptr<Noyau> noyau;
    const radio::meshtastic::CanalPrive canal{"Foyer", radio::Octets(16, 0x42), 4, false};
};

TEST_F(Installation, FirstCodeSealsTheVaultAndARestartStaysLockedUntilTheCode) {
    demarrer();
    EXPECT_EQ(appeler("etat_verrou"), R"({"actif":false,"contrainte":false,"attente_s":0,"probleme":null})");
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
    ecrire_groupe();
    ASSERT_TRUE(chiffrement::fichier_est_chiffre(racine / "donnees/radio/groupe.json"));
    EXPECT_EQ(appeler("retirer_code_verrou", {{"actuel", "élève été"}}),
              "Sur ordinateur, le code est obligatoire : sans lui, les données ne s'ouvriraient que sur cette machine.");

    demarrer();
    EXPECT_EQ(appeler("etat_verrou"), R"({"actif":true,"contrainte":false,"attente_s":0,"probleme":null})");
    EXPECT_EQ(appeler("lire_parametres"), "Données personnelles verrouillées : déverrouillez Tarvik.");
    EXPECT_EQ(json::parse(appeler("etat_chiffrement"))["actif"], false);
    EXPECT_FALSE(canal_en_cours()) << "the channel's file is sealed while locked";
    EXPECT_TRUE(transferts_en_cours().empty());
    EXPECT_FALSE(groupe_en_cours());
    EXPECT_EQ(appeler("deverrouiller", {{"code", "faux code"}}), R"({"issue":"refuse","attente_s":0})");
    EXPECT_EQ(appeler("deverrouiller", {{"code", " élève été "}}), R"({"issue":"ouvert"})");
    EXPECT_EQ(json::parse(appeler("etat_chiffrement"))["actif"], true);
    EXPECT_EQ(canal_en_cours(), canal) << "the unlock reads the channel again";
    EXPECT_EQ(transferts_en_cours(), std::vector<std::string>{"en-attente/0"}) << "and the transfers";
    EXPECT_EQ(groupe_en_cours(), "Maison") << "and the linked-device group";
    EXPECT_TRUE(std::any_of(pont->evenements.begin(), pont->evenements.end(),
                            [](const auto& e) { return e.first == "territoire"; }))
        << "the reopened household announces its territory";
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
    EXPECT_EQ(appeler("etat_verrou"), R"({"actif":false,"contrainte":false,"attente_s":0,"probleme":null})");
    EXPECT_EQ(json::parse(appeler("etat_chiffrement"))["foyer_chiffre"], true);
}

// A FIFO or a link to a device in place of the lock record (and of the vault
// file): the start goes on and takes it for a damaged file, so the lock stays on.
TEST_F(Installation, SpecialFilesAtStartReadAsDamagedAndTheLockStaysOn) {
    struct Cas {
        const char* genre;
        bool coffre_aussi;
        const char* probleme;
    };
    const Cas cas[] = {
        {"fifo", false, nullptr},
        {"zero", false, nullptr},
        {"fifo", true, "verrou_sans_garant"},
        {"zero", true, "verrou_sans_garant"},
    };
    const fs::path d = racine / "donnees";
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.genre) + (c.coffre_aussi ? " for both files" : " for the lock record"));
        arreter();
        std::filesystem::remove_all(d);
        demarrer();
        ASSERT_EQ(appeler("definir_code_verrou", {{"actuel", nullptr}, {"nouveau", "code du foyer"}}), "null");
        arreter();
        for (const char* nom : {"verrou.json", "coffre.json"}) {
            if (nom == std::string("coffre.json") && !c.coffre_aussi) continue;
            std::filesystem::remove(d / nom);
            if (c.genre == std::string("fifo")) tarvik::test::creer_fifo(d / nom);
            else std::filesystem::create_symlink("/dev/zero", d / nom);
        }
        demarrer();
        const json etat = json::parse(appeler("etat_verrou"));
        EXPECT_EQ(etat["actif"], true);
        EXPECT_EQ(etat["probleme"], c.probleme ? json(c.probleme) : json(nullptr));
        EXPECT_EQ(appeler("lire_parametres"), "Données personnelles verrouillées : déverrouillez Tarvik.");
        EXPECT_NE(appeler("deverrouiller", {{"code", "devine"}}), R"({"issue":"ouvert"})");
    }
}

// Each lock record (whole with a code, or damaged) against each vault: a
// code is checked by whatever can check it, never by nothing, and the user
// always keeps a way out.
TEST_F(Installation, EveryLockRecordAgainstEveryVaultChecksWhatCanBeChecked) {
    enum class Vault { code, trousseau, fichier, absent, illisible };
    enum class Lock { entier, endommage, supprime };
    struct Cas {
        Lock verrou;
        Vault coffre;
        bool actif;                 // the lock screen shows
        const char* probleme;       // etat_verrou's problem, or null
        const char* faux;           // a wrong code's answer (or sentence)
        const char* juste;          // the household's code's answer, on a fresh start
        bool effacement_permis;     // the erasure runs while locked
    };
    const std::string refus = R"({"issue":"refuse","attente_s":0})";
    const std::string refus_long = R"({"issue":"refuse","attente_s":3600})";
    const std::string ouvert = R"({"issue":"ouvert"})";
    const Cas cas[] = {
        {Lock::entier, Vault::code, true, nullptr, refus.c_str(), ouvert.c_str(), false},
        {Lock::entier, Vault::trousseau, true, nullptr, refus.c_str(), ouvert.c_str(), false},
        {Lock::entier, Vault::fichier, true, nullptr, refus.c_str(), ouvert.c_str(), false},
        {Lock::entier, Vault::absent, true, nullptr, refus.c_str(), ouvert.c_str(), false},
        {Lock::entier, Vault::illisible, true, nullptr, refus.c_str(), ouvert.c_str(), false},
        {Lock::endommage, Vault::code, true, nullptr, refus_long.c_str(), ouvert.c_str(), false},
        {Lock::supprime, Vault::code, true, nullptr, refus_long.c_str(), ouvert.c_str(), false},
        {Lock::endommage, Vault::trousseau, false, "verrou_endommage", nullptr, nullptr, true},
        {Lock::endommage, Vault::fichier, false, "verrou_endommage", nullptr, nullptr, true},
        {Lock::endommage, Vault::absent, true, "verrou_sans_garant", message_sans_garant, message_sans_garant, true},
        {Lock::endommage, Vault::illisible, true, "verrou_sans_garant", message_sans_garant, message_sans_garant, true},
    };
    const std::string code = "code du foyer";
    const fs::path d = racine / "donnees";
    for (const Cas& c : cas) {
        const std::string nom = "lock " + std::to_string(static_cast<int>(c.verrou)) + ", vault " +
                                std::to_string(static_cast<int>(c.coffre));
        SCOPED_TRACE(nom);
        // A household whose vault has the protection of the case.
        arreter();
        std::filesystem::remove_all(d);
        demarrer();
        if (c.coffre == Vault::code) {
            ASSERT_EQ(appeler("definir_code_verrou", {{"actuel", nullptr}, {"nouveau", code}}), "null");
        } else {
            EnregistrementVerrou e;
            e.code = hacher_code(code);
            ecrire_verrou(d / "verrou.json", e);
            if (c.coffre == Vault::fichier) {
                auto v = *lire_coffre(d);
                const Cle32 k = *noyau->etats().obtenir<Coffre>("coffre", "test")->copie_cle();
                racine.ecrire("donnees/coffre.cle", std::string(reinterpret_cast<const char*>(k.data()), k.octets().size()));
                v.scelle = Scelle{ModeProtection::fichier, {}, 0, 0, {}};
                ecrire_coffre(d, v);
            }
            if (c.coffre == Vault::absent) std::filesystem::remove(d / "coffre.json");
            if (c.coffre == Vault::illisible) racine.ecrire("donnees/coffre.json", "{\"version\": 1,");
        }
        if (c.verrou == Lock::endommage) racine.ecrire("donnees/verrou.json", "{\"code\": tronqué");
        if (c.verrou == Lock::supprime) std::filesystem::remove(d / "verrou.json");
        // Each step starts again from this data folder.
        arreter();
        std::filesystem::remove_all(racine / "instantane");
        std::filesystem::copy(d, racine / "instantane", std::filesystem::copy_options::recursive);
        const auto reprendre = [&] {
            arreter();
            std::filesystem::remove_all(d);
            std::filesystem::copy(racine / "instantane", d, std::filesystem::copy_options::recursive);
            demarrer();
        };

        reprendre();
        const json etat = json::parse(appeler("etat_verrou"));
        EXPECT_EQ(etat["actif"], c.actif);
        EXPECT_EQ(etat["probleme"], c.probleme ? json(c.probleme) : json(nullptr));
        EXPECT_EQ(appeler("lire_parametres") == "Données personnelles verrouillées : déverrouillez Tarvik.", c.actif);
        if (!c.faux) {
            // No code guards the key: a new lock code is asked, as on a first start.
            EXPECT_EQ(appeler("definir_code_verrou", {{"actuel", nullptr}, {"nouveau", "nouveau code"}}), "null");
            EXPECT_EQ(appeler("etat_verrou"), R"({"actif":true,"contrainte":false,"attente_s":0,"probleme":null})");
            demarrer();
            EXPECT_EQ(appeler("deverrouiller", {{"code", code}}), refus);
            EXPECT_EQ(appeler("deverrouiller", {{"code", "nouveau code"}}), ouvert);
            EXPECT_EQ(json::parse(appeler("etat_chiffrement"))["actif"], true) << "the same vault opens";
            continue;
        }
        EXPECT_EQ(appeler("deverrouiller", {{"code", "devine"}}), c.faux);
        EXPECT_EQ(appeler("deverrouiller", {{"code", ""}}), c.faux) << "the empty code is never taken for a checked one";
        if (c.probleme) {
            EXPECT_EQ(appeler("deverrouiller", {{"code", code}}), c.juste);
        }

        // The way out while nothing can check a code: the erasure.
        reprendre();
        const std::string efface = appeler("effacer_donnees_personnelles", {{"confirmation", "EFFACER"}});
        EXPECT_EQ(efface != "Données personnelles verrouillées : déverrouillez Tarvik.", c.effacement_permis) << efface;
        if (c.effacement_permis) {
            EXPECT_EQ(appeler("etat_verrou"), R"({"actif":false,"contrainte":false,"attente_s":0,"probleme":null})");
            EXPECT_EQ(json::parse(appeler("etat_chiffrement"))["actif"], true) << "a new vault is open";
            continue;
        }
        reprendre();
        EXPECT_EQ(appeler("deverrouiller", {{"code", " " + code + " "}}), c.juste);
        // Opened onto the in-memory stand-in, the household is not shown empty.
        const std::string membres = appeler("membres");
        if (c.coffre == Vault::absent || c.coffre == Vault::illisible)
            EXPECT_TRUE(membres.starts_with("Données du foyer indisponibles: ")) << membres;
        else
            EXPECT_EQ(membres, "[]");
    }
}

TEST_F(Installation, BiometricsSendTheUserToTheCodeAndErasureNeedsTheWord) {
    demarrer();
    ecrire_groupe();
    demarrer();
    ASSERT_EQ(canal_en_cours(), canal) << "read at start-up";
    EXPECT_EQ(transferts_en_cours(), std::vector<std::string>{"en-attente/0"}) << "a transfer cut short waits again";
    EXPECT_EQ(groupe_en_cours(), "Maison");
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
    EXPECT_FALSE(canal_en_cours()) << "erased with the radio folder";
    EXPECT_TRUE(transferts_en_cours().empty()) << "the transfers held are dropped";
    EXPECT_FALSE(groupe_en_cours());
    EXPECT_EQ(tarvik::test::lire_texte(racine / "dehors/garde.txt"), "à garder") << "a link's target is not touched";
    EXPECT_TRUE(std::filesystem::is_directory(racine / "exports"));
    EXPECT_TRUE(std::filesystem::is_empty(racine / "recus"));
}

TEST_F(Installation, ThePhcStringsVerifyWithAnotherImplementation) {
    tarvik::test::exiger_python_cryptography();
    const std::string phc = hacher_code("chat perché");
    const std::string script = "from argon2 import PasswordHasher; import sys; PasswordHasher().verify(sys.argv[1], sys.argv[2])";
    EXPECT_EQ(tarvik::test::lancer(tarvik::test::programme_python() + " -c " + tarvik::test::guillemets(script) + " " +
                           tarvik::test::guillemets(phc) + " " + tarvik::test::guillemets("chat perché"))
                  .code,
              0);
}

}  // namespace
}  // namespace tarvik::app
