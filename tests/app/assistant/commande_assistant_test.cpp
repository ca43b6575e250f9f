// The assistant as a user drives it, through tarvik-commande and the fake
// llama-server on the fixed ports: the progress of each question, the
// stop, the start again, and no server left once the program has ended.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tests/kit/bibliotheque.h"
#include "tests/moteur/assistant/faux_llama.h"
#include "tests/kit/chemins.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

struct Sortie {
    // Stays -1 when the shell did not end by a normal exit, so a test that expects 0 fails in that
    // case too.
    int statut = -1;
    std::vector<std::string> reponses;                     // one line per command
    // Messages keep the order in which they were printed, so a test can compare the whole progress
    // of one question as a list.
    std::map<std::uint64_t, std::vector<json>> canaux;    // the channel messages, by channel
};

// Runs the program once with all the commands on one line and waits for it to end. Answers come
// from standard output; channel messages come from standard error, which the shell sends to the
// file erreurs.
Sortie executer(const fs::path& racine, const std::string& commandes, const fs::path& erreurs) {
    const std::string ligne = tarvik::test::programme_commande() + " --racine " + tarvik::test::guillemets(racine.string()) +
                              " " + commandes + " 2>" + tarvik::test::guillemets(erreurs.string());
    Sortie s;
    std::unique_ptr<FILE, int (*)(FILE*)> flux(::popen(ligne.c_str(), "r"), ::pclose);
    std::string texte;
    char tampon[4096];
    for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, flux.get())) > 0;) texte.append(tampon, n);
    // release() hands the stream over so that the deleter does not close it a second time. pclose
    // waits for the command to end, so the error file is read only afterwards.
    const int brut = ::pclose(flux.release());
    s.statut = WIFEXITED(brut) ? WEXITSTATUS(brut) : -1;
    std::istringstream lignes(texte);
    for (std::string l; std::getline(lignes, l);) s.reponses.push_back(l);
    std::ifstream f(erreurs);
    for (std::string l; std::getline(f, l);) {
        if (!l.starts_with("canal ")) continue;
        // The search starts at 6, just past "canal ". For "canal 12 {...}" the space is found at
        // 8, the number is the 2 characters from 6, and the JSON starts at 9.
        const auto espace = l.find(' ', 6);
        s.canaux[std::stoull(l.substr(6, espace - 6))].push_back(json::parse(l.substr(espace + 1)));
    }
    return s;
}

// The single quotes keep the JSON's double quotes from the shell. The question is written without
// an apostrophe, since one would close the quoting early.
std::string demander(std::uint64_t canal) {
    return "demander '{\"question\":\"Comment rendre l eau potable ?\",\"wikipedia\":false,\"auFil\":" +
           std::to_string(canal) + "}'";
}

TEST(PortsFixesCommandeAssistant, QuestionsStopAndStartAgainAndTheExitLeavesNoServer) {
    tarvik::test::FauxLlama faux;
    tarvik::test::VariableTemporaire sans_modele_force{"PELMUN_MODELE", std::nullopt};
    const fs::path racine = faux.dossier / "racine";
    const fs::path donnees = racine / "donnees";
    const std::string texte = "Faire bouillir l eau 1 minute pour la rendre potable.";
    tarvik::test::creer_index_bibliotheque(
        donnees, "INSERT INTO documents VALUES ('guide', 'Guide', NULL, NULL, 2021, NULL, 'fr', 'survie', 'oui');\n"
                 "INSERT INTO passages VALUES (1, 'guide', 4, NULL, '" +
                     texte + "', " + tarvik::test::blob_sql(tarvik::test::vecteur_du_faux(texte)) +
                     ");\nINSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n");
    faux.dossier.ecrire("racine/donnees/modeles/bge-m3-Q8_0.gguf", "GGUF");
    faux.dossier.ecrire("racine/donnees/modeles/gemma-4-E4B_q4_0-it.gguf", "GGUF");
    faux.scenario({{"discussion", {{"morceaux", {"Faites bouillir l'eau 1 minute [1]."}}}}});

    // All four commands go to a single run, so servers started for one question can still serve
    // the next. The stop sits third, which makes its answer index 2 and the last question's index
    // 3.
    const Sortie s = executer(racine, demander(1) + " " + demander(2) + " arreter_assistant '{}' " + demander(3),
                              faux.dossier / "erreurs.txt");
    ASSERT_EQ(s.statut, 0) << (s.reponses.empty() ? "" : s.reponses.back());
    // Must hold before the fixed indexes below are read; ASSERT leaves the test here otherwise.
    ASSERT_EQ(s.reponses.size(), 4u);
    EXPECT_EQ(s.reponses[2], "null");
    for (int i : {0, 1, 3}) {
        const json a = json::parse(s.reponses[i]);
        EXPECT_EQ(a["texte"], "Faites bouillir l'eau 1 minute [1].");
        EXPECT_EQ(a["passages"][0]["reference"], "Guide (2021), p. 4");
        EXPECT_TRUE(a["passages"][0]["cite"].get<bool>());
    }
    const json chargement{{"etape", "chargement"}}, recherche{{"etape", "recherche"}}, redaction{{"etape", "redaction"}};
    // The preview masks the number; the final text keeps it.
    const json apercu{{"etape", "texte"}, {"numero", 1}, {"debut", 0}, {"ajout", "Faites bouillir l'eau … minute [1]."}};
    EXPECT_EQ(s.canaux.at(1), (std::vector<json>{chargement, recherche, redaction, apercu}));
    // No "chargement" here: the second question finds the servers of the first still running. The
    // third, asked after the stop, has to load again.
    EXPECT_EQ(s.canaux.at(2), (std::vector<json>{recherche, redaction, apercu}));
    EXPECT_EQ(s.canaux.at(3), (std::vector<json>{chargement, recherche, redaction, apercu}));

    const std::vector<pid_t> pids = faux.pids();
    // A reload at the second question would give more than four, and a stop without effect would
    // give fewer.
    EXPECT_EQ(pids.size(), 4u);  // embeddings and chat, twice
    // The run has already ended here, so a process still listed under /proc would be a server that
    // outlived it.
    for (pid_t p : pids) EXPECT_FALSE(fs::exists("/proc/" + std::to_string(p))) << p;
    for (const auto& pid : {"app-vecteurs.pid", "app-discussion.pid"})
        EXPECT_FALSE(fs::exists(donnees / "index/journaux" / pid)) << pid;
}

}  // namespace
}  // namespace tarvik::app
