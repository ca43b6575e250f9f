#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/kit/kit.h"

namespace {

struct Sortie {
    int statut;
    std::string texte;
};

// Runs the tool with the given arguments (already shell-quoted) and reads its standard output.
Sortie executer(const std::string& arguments) {
    const std::string ligne = std::string(TARVIK_COMMANDE) + " " + arguments + " 2>/dev/null";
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
