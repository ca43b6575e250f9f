#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/coffre/coffre.h"
#include "app/commandes/permissions.h"
#include "app/demarrage/assemblage.h"
#include "app/entretien/entretien.h"
#include "app/plateforme/trousseau_memoire.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"
#include "tests/kit/chemins.h"

namespace {

struct Sortie {
    int statut;
    std::string texte;
};

// Runs the tool with the given arguments (already shell-quoted) and reads its standard output.
Sortie executer(const std::string& arguments) {
    const std::string ligne = tarvik::test::programme_commande() + " " + arguments + " 2>/dev/null";
    FILE* flux = ::popen(ligne.c_str(), "r");
    Sortie s{-1, {}};
    if (!flux) return s;
    std::array<char, 4096> tampon{};
    std::size_t n = 0;
    while ((n = std::fread(tampon.data(), 1, tampon.size(), flux)) > 0) s.texte.append(tampon.data(), n);
    const int brut = ::pclose(flux);
    s.statut = WIFEXITED(brut) ? WEXITSTATUS(brut) : -1;
    return s;
}

TEST(TarvikCommande, RunsCommandsInOneProcessAndStopsAtTheFirstError) {
    tarvik::test::DossierTemporaire racine;
    const std::string r = "--racine '" + racine.chemin().string() + "' ";

    const Sortie bonne = executer(r + "definir_langue '{\"langue\":\"fr\"}' annuler_telechargement_pack '{}'");
    EXPECT_EQ(bonne.statut, 0);
    EXPECT_EQ(bonne.texte, "null\nnull\n");

    // The language chosen by the first command holds for the next one's sentence.
    const Sortie erreur = executer(r + "definir_langue '{\"langue\":\"en\"}' definir_langue '{}' annuler_telechargement_pack '{}'");
    EXPECT_EQ(erreur.statut, 1);
    EXPECT_EQ(erreur.texte, "null\nCommand definir_langue: missing argument `langue`.\n");

    const Sortie inconnue = executer(r + "commande_inconnue '{}'");
    EXPECT_EQ(inconnue.statut, 1);
    EXPECT_EQ(inconnue.texte, "Command commande_inconnue not found\n");

    EXPECT_EQ(executer("definir_langue '{}'").statut, 2) << "--racine is required";
}

// The device plugins are part of the assembled core, as in the window.
TEST(TarvikCommande, ReachesTheDevicePlugins) {
    tarvik::test::DossierTemporaire racine;
    const std::string r = "--racine '" + racine.chemin().string() + "' ";
    // Without a system bus there is no Bluetooth adapter, which is no error for the state.
    const char* avant = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string bus = avant ? avant : "";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (racine / "aucun-bus").string()).c_str(), 1);
    const Sortie s = executer(r + "'plugin:systeme|suivi_gps' '{\"actif\":false}' 'plugin:terrain|prendre_dictee' '{}' "
                                  "'plugin:bluetooth|etat' '{}'");
    if (avant) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
    else ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(s.texte, "{\"actif\":false,\"natif\":false}\n{\"cible\":null}\n"
                       "{\"disponible\":false,\"allume\":false,\"connecte\":false}\n");
    const Sortie dossier = executer(r + "'plugin:systeme|choisir_dossier' '{}'");
    EXPECT_EQ(dossier.texte, "Sur cet appareil, le chemin du dossier se saisit directement.\n") << "no window to choose over";
}

// Every name under the root, with its size.
std::set<std::pair<std::string, std::uintmax_t>> arbre(const std::filesystem::path& racine) {
    std::set<std::pair<std::string, std::uintmax_t>> noms;
    for (const auto& e : std::filesystem::recursive_directory_iterator(racine)) {
        std::error_code ec;
        const auto taille = e.is_regular_file(ec) ? e.file_size(ec) : 0;
        noms.emplace(e.path().string(), taille);
    }
    return noms;
}

// One program at a time on a data root: a second one says so and touches
// nothing; once the first has ended, a start goes through again.
TEST(TarvikCommande, ASecondProgramOnTheSameDataRootIsRefusedInWords) {
    using namespace tarvik::app;
    tarvik::test::DossierTemporaire racine;
    const std::string r = "--racine '" + racine.chemin().string() + "' ";
    auto premier = assembler_noyau({racine.chemin(), racine / "donnees"}, std::make_shared<test::PontEnregistreur>(),
                                   nouvelle_cle_invocation(), std::make_shared<TrousseauMemoire>());
    attendre_entretien_donnees(*premier->etats().obtenir<Coffre>("coffre", "test"));
    const auto avant = arbre(racine.chemin());

    const Sortie second = executer(r + "enregistrer_membre '{\"membre\": {\"prenom\": \"Inès\", \"categorie\": "
                                       "\"adulte\", \"traitements\": \"\", \"allergies\": \"\", \"notes\": \"\"}}'");
    EXPECT_EQ(second.statut, 1);
    EXPECT_EQ(second.texte, "Tarvik est déjà ouvert sur le dossier de données " +
                                std::filesystem::canonical(racine.chemin()).string() + ".\n");
    EXPECT_EQ(arbre(racine.chemin()), avant) << "the refused start touched the data root";

    premier.reset();
    const Sortie apres = executer(r + "definir_langue '{\"langue\":\"fr\"}'");
    EXPECT_EQ(apres.statut, 0);
    EXPECT_EQ(apres.texte, "null\n");
}

TEST(TarvikCommande, OpenedUrlsReachTheQueueBeforeTheCommand) {
    tarvik::test::DossierTemporaire racine;
    const std::string r = "--racine '" + racine.chemin().string() + "' ";
    const std::string trace = racine.ecrire("trace.gpx", "<gpx/>").string();
    const std::string sortie = (racine / "lu.gpx").string();

    const Sortie s = executer(r + "--ouvrir 'file://" + trace + "' --ouvrir 'file:///x.txt' prendre_ouvertures '{}' " +
                              "--sortie '" + sortie + "' lire_ouverture '{\"id\":\"1\"}' " +
                              "oublier_ouverture '{\"id\":\"1\"}' --ouvrir 'tarvik://sos' prendre_ouvertures '{}'");
    EXPECT_EQ(s.statut, 0);
    EXPECT_EQ(s.texte, R"([{"id":"1","genre":"gpx","nom":"trace.gpx"}])"
                       "\n6 octets écrits dans " + sortie + "\nnull\n" +
                       R"([{"id":"3","genre":"lien","nom":"","lien":"tarvik://sos"}])" "\n");
}

}  // namespace

namespace {

// A copy given its data root never updates itself: the core without a
// window answers the update plugin in manual mode, and a check does nothing.
TEST(TarvikCommande, TheDesktopUpdatePluginAnswersInManualMode) {
    using namespace tarvik::app;
    const std::string manuelle =
        R"({"etat":"manuelle","version":null,"fait":0,"total":0,"message":null,"verifie_le_ms":0})" "\n";
    {
        tarvik::test::DossierTemporaire racine;
        const Sortie s = executer("--racine '" + racine.chemin().string() +
                                  "' 'plugin:versions|etat' '{}' 'plugin:versions|verifier' '{}'");
        EXPECT_EQ(s.statut, 0);
        EXPECT_EQ(s.texte, manuelle + manuelle);
    }
    tarvik::test::DossierTemporaire racine;
    auto pont = std::make_shared<test::PontEnregistreur>();
    const std::string cle = nouvelle_cle_invocation();
    auto noyau = assembler_noyau({racine.chemin(), racine / "donnees"}, pont, cle, std::make_shared<TrousseauMemoire>());
    const std::size_t avant = [&] {
        std::lock_guard v(pont->mutex_);
        return pont->evenements.size();
    }();
    for (const char* nom : {"plugin:versions|verifier", "plugin:versions|telecharger"}) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        noyau->poster({cle, std::string(adresse_interface) + "index.html", "main", test::appel_json(nom, {}, r)});
        ASSERT_TRUE(r->attendre()) << nom;
        if (std::string(nom).ends_with("verifier")) {
            EXPECT_EQ(r->texte() + "\n", manuelle);
        }
        else EXPECT_EQ(r->erreur(), "Aucune nouvelle version à télécharger.");
    }
    std::lock_guard v(pont->mutex_);
    for (std::size_t i = avant; i < pont->evenements.size(); ++i)
        EXPECT_NE(pont->evenements[i].first, "tarvik-version-ordinateur") << "a manual copy announced its update state";
}

}  // namespace
