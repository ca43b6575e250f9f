// The engine's start against the fake llama-server on the fixed ports: the
// servers and contexts of each tier, and the start refused before any
// server runs when a piece is missing. Run one at a time (fixed ports).
#include "app/assistant/demarrage_assistant.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include "app/assistant/arret_serveurs.h"
#include "tests/kit/bibliotheque.h"
#include "tests/moteur/assistant/faux_llama.h"

namespace tarvik::app {
namespace {

using assistant::Palier;
using test::FauxLlama;

constexpr std::uint64_t GIO = 1ull << 30;

// An ended child keeps its /proc entry until it is waited for, so false means ended and reaped.
bool processus_existe(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

// The fixture holds the folder and the fake server but no state: each test builds its own
// EtatAssistant, because the memory passed to it decides the tier.
class PortsFixesDemarrage : public ::testing::Test {
protected:
    // Kept apart from preparer() because one test calls that function again for each case, to put
    // back what the previous case removed.
    void SetUp() override { preparer(); }
    // A one-passage library, the search model and a chat model.
    void preparer() {
        // The old index goes first so that the library is built from nothing, and the old record
        // so that demarres() and pids() do not count earlier starts.
        fs::remove(donnees() / "index/pelmun.sqlite");
        fs::remove(faux.dossier / "record.jsonl");
        test::creer_index_bibliotheque(donnees(), "INSERT INTO documents VALUES ('guide', 'Guide', NULL, NULL, 2021, "
                                                  "NULL, 'fr', 'survie', 'oui');\n"
                                                  "INSERT INTO passages VALUES (1, 'guide', 1, NULL, 'Eau potable.', " +
                                                      test::blob_sql(test::vecteur_du_faux("Eau potable.")) + ");\n");
        faux.dossier.ecrire("modeles/bge-m3-Q8_0.gguf", "GGUF");
        faux.dossier.ecrire("modeles/gemma-4-E4B_q4_0-it.gguf", "GGUF");
    }
    fs::path donnees() const { return faux.dossier.chemin(); }

    // The servers the fake saw start, by port: the arguments after the program's name.
    std::map<std::string, std::vector<std::string>> demarres() const {
        std::map<std::string, std::vector<std::string>> par_port;
        for (const auto& e : faux.enregistrements()) {
            if (!e.contains("argv")) continue;
            auto argv = e["argv"].get<std::vector<std::string>>();
            argv.erase(argv.begin());
            const auto port = std::find(argv.begin(), argv.end(), "--port");
            par_port[*(port + 1)] = argv;
        }
        return par_port;
    }
    std::vector<pid_t> pids() const { return faux.pids(); }

    FauxLlama faux;
    test::VariableTemporaire sans_modele_force{"PELMUN_MODELE", std::nullopt};
};

TEST_F(PortsFixesDemarrage, EachTierStartsItsServersWithItsContexts) {
    const std::string m = (donnees() / "modeles").string() + "/";
    // Expected command line, in exact order: the vectors are compared element by element, so
    // swapping two options in the starter fails the test even if the server would accept them.
    auto argv = [&](const std::string& modele, const std::string& port, std::vector<std::string> suite) {
        std::vector<std::string> a{"-m", m + modele, "--host", "127.0.0.1", "--port", port, "-ngl", "999"};
        a.insert(a.end(), suite.begin(), suite.end());
        return a;
    };
    const std::vector<std::string> lm{"-lm", "none"};
    // Context, batch and micro-batch share one value, because llama.cpp has to process an
    // embedding input within a single micro-batch. A smaller -ub would lower the longest text
    // accepted.
    auto vecteurs = [&](const char* c, bool sans_lm) {
        std::vector<std::string> s = sans_lm ? lm : std::vector<std::string>{};
        s.insert(s.end(), {"--embedding", "-c", c, "-b", c, "-ub", c});
        return argv("bge-m3-Q8_0.gguf", "8093", s);
    };
    auto discussion = [&](const char* c, bool sans_lm) {
        std::vector<std::string> s = sans_lm ? lm : std::vector<std::string>{};
        s.insert(s.end(), {"-c", c, "--jinja"});
        return argv("gemma-4-E4B_q4_0-it.gguf", "8094", s);
    };
    // Has a single form, without a context parameter, since the reranking server is expected in
    // the complete tier alone.
    const auto reclassement = argv("bge-reranker-v2-m3-Q8_0.gguf", "8097",
                                   {"--reranking", "-c", "8192", "-b", "8192", "-ub", "8192"});
    // One row of the table: the memory given to the state, whether the reranking model is on disk,
    // then the tier and the servers that must result.
    struct Cas {
        std::uint64_t memoire;
        bool modele_reclassement;
        Palier palier;
        std::map<std::string, std::vector<std::string>> serveurs;
    };
    // The chat model is on disk in each row, so in the 3 GIO row it is the memory that rules out
    // the chat server. The first two rows differ by the reranking file alone, which changes the
    // servers but not the tier.
    const Cas cas[] = {
        {16 * GIO, true, Palier::complet,
         {{"8093", vecteurs("8192", false)}, {"8094", discussion("8192", false)}, {"8097", reclassement}}},
        {16 * GIO, false, Palier::complet, {{"8093", vecteurs("8192", false)}, {"8094", discussion("8192", false)}}},
        // Below complet the reranking model stays unused.
        {6 * GIO, true, Palier::leger, {{"8093", vecteurs("2048", true)}, {"8094", discussion("4096", true)}}},
        {4 * GIO, true, Palier::minimal, {{"8093", vecteurs("2048", true)}, {"8094", discussion("3072", true)}}},
        {3 * GIO, true, Palier::extraits_seuls, {{"8093", vecteurs("2048", true)}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(assistant::serialiser_palier(c.palier));
        // The record accumulates, so without this a case would also see the servers of the one
        // before.
        fs::remove(faux.dossier / "record.jsonl");
        // Removing a file that does not exist is not an error, so the line suits each row. The
        // second row needs it, since the first one wrote the file.
        fs::remove(faux.dossier / "modeles/bge-reranker-v2-m3-Q8_0.gguf");
        if (c.modele_reclassement) faux.dossier.ecrire("modeles/bge-reranker-v2-m3-Q8_0.gguf", "GGUF");
        EtatAssistant etat(donnees(), c.memoire, nullptr);
        {
            // The lock covers the installation and the reads of etat.moteur, and is released at
            // the end of the block, before serveurs_charges() and the stop are called.
            const std::lock_guard verrou(etat.moteur_verrou);
            installer_moteur(etat, demarrer_assistant(etat, foyer::Territoire::france));
            EXPECT_EQ(etat.moteur->palier, c.palier);
            // In the excerpts-only tier the model name is empty, even though a chat model file is
            // present.
            EXPECT_EQ(etat.moteur->modele, c.palier == Palier::extraits_seuls ? "" : "gemma-4-E4B_q4_0-it");
            EXPECT_EQ(etat.moteur->vecteurs.size(), 1u);
            EXPECT_EQ(etat.moteur->serveur_reclassement.has_value(), c.serveurs.contains("8097"));
        }
        // The whole map is compared, so an extra server fails the case just as a missing one does.
        EXPECT_EQ(demarres(), c.serveurs);
        const auto charge = serveurs_charges(etat);
        // Fatal because the result is dereferenced on the next line.
        ASSERT_TRUE(charge);
        EXPECT_EQ(charge->palier, c.palier);
        arreter_serveur_modele(etat);
        EXPECT_FALSE(serveurs_charges(etat));
        for (pid_t p : pids()) EXPECT_FALSE(processus_existe(p)) << p;
    }
}

TEST_F(PortsFixesDemarrage, AMissingPieceStopsTheStartBeforeAnyServerInTheHouseholdsLanguage) {
    // A case names one piece to take away and gives the message expected in each language.
    struct Cas {
        const char* nom;
        std::function<void()> retirer;
        const char* francais;
        const char* anglais;
    };
    const char* non_indexee_fr = "La bibliothèque n'est pas encore indexée.";
    const char* non_indexee_en = "The library is not indexed yet.";
    // A missing index file and an index whose passages have no vector must give the same message:
    // without vectors the library counts as not indexed.
    const Cas cas[] = {
        {"no index", [&] { fs::remove(donnees() / "index/pelmun.sqlite"); }, non_indexee_fr, non_indexee_en},
        {"no vector",
         [&] {
             test::requete_shell(donnees() / "index/pelmun.sqlite", "UPDATE passages SET vecteur = NULL;");
         },
         non_indexee_fr, non_indexee_en},
        {"no search model", [&] { fs::remove(donnees() / "modeles/bge-m3-Q8_0.gguf"); },
         "Aucun modèle de recherche dans donnees/modeles : installez le pack Assistant IA.",
         "No search model in donnees/modeles: install the AI Assistant pack."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Restores the full set of files, so that each case lacks the one piece it removes and
        // nothing from the case before.
        preparer();
        c.retirer();
        // France gets the French message; the United States and the United Kingdom share the
        // English one.
        for (auto [pays, attendu] : {std::pair{foyer::Territoire::france, c.francais},
                                     std::pair{foyer::Territoire::etats_unis, c.anglais},
                                     std::pair{foyer::Territoire::royaume_uni, c.anglais}}) {
            EtatAssistant etat(donnees(), 16 * GIO, nullptr);
            // The copy "pays = pays" is there because pays is a structured binding, which not
            // every compiler lets a lambda capture by reference.
            EXPECT_EQ(test::message_erreur([&, pays = pays] { (void)demarrer_assistant(etat, pays); }), attendu);
        }
        // Checked after the three attempts: the record was emptied by preparer(), so a server
        // started by any of them would show here.
        EXPECT_TRUE(demarres().empty());
    }
}

TEST_F(PortsFixesDemarrage, AForcedChatModelThatIsMissingFailsItsServerAndStopsTheOthers) {
    // Takes over from the fixture's cleared variable for this test. The path is relative, and the
    // error is expected to name it under the data folder.
    test::VariableTemporaire force{"PELMUN_MODELE", "modeles/absent.gguf"};
    EtatAssistant etat(donnees(), 16 * GIO, nullptr);
    const std::string erreur = test::message_erreur([&] { (void)demarrer_assistant(etat, foyer::Territoire::france); });
    // Looks for the path alone, which leaves the wording of the message free to change.
    EXPECT_NE(erreur.find((donnees() / "modeles/absent.gguf").string()), std::string::npos) << erreur;
    // The embeddings server had started; it went with the partial engine.
    const auto servis = demarres();
    // The one start on record is the embeddings server: the fixture installs no reranking model,
    // and the chat server did not get as far as recording its start.
    EXPECT_EQ(servis.size(), 1u);
    EXPECT_TRUE(servis.contains("8093"));
    for (pid_t p : pids()) EXPECT_FALSE(processus_existe(p)) << p;
}

TEST_F(PortsFixesDemarrage, AChildThatEndedMakesTheNextUseStartTheWholeEngineAgain) {
    EtatAssistant etat(donnees(), 16 * GIO, nullptr);
    int chargements = 0;
    // Adds 1 for a loading message and 0 for the other kinds, since the bool converts to an
    // integer. The count is thus the number of engine starts announced.
    const assistant::EnvoiMessage compter = [&](const assistant::MessageAuFil& m) {
        chargements += std::holds_alternative<assistant::Chargement>(m);
    };
    // Held to the end of the test, because the engine returned by moteur_pret() belongs to the
    // state and is read through a reference below.
    const std::lock_guard verrou(etat.moteur_verrou);
    // Keeps the pid and not a reference to the engine, which the restart replaces.
    const pid_t discussion = moteur_pret(etat, foyer::Territoire::france, compter).serveur_discussion->pid();
    (void)moteur_pret(etat, foyer::Territoire::france, compter);
    // Two calls, one loading message: the second call found the engine running and reused it.
    EXPECT_EQ(chargements, 1);
    ::kill(discussion, SIGKILL);
    // The child must really have ended before the next call, otherwise that call could still take
    // it for a running server.
    tarvik::test::attendre_fin_enfant(discussion);
    const auto& moteur = moteur_pret(etat, foyer::Territoire::france, compter);
    EXPECT_EQ(chargements, 2);
    EXPECT_NE(moteur.serveur_discussion->pid(), discussion);
    EXPECT_EQ(pids().size(), 4u);  // embeddings and chat, twice
    EXPECT_FALSE(processus_existe(discussion));
}

}  // namespace
}  // namespace tarvik::app
