// The question command on the fake llama-server (fixed ports, one at a
// time): the answer record and its sources, the answers without a chat
// model, a withheld answer, the household's commands answered while an
// answer streams, and the stop waiting for the running answer.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "app/assistant/arret_serveurs.h"
#include "app/assistant/etat_assistant.h"
#include "app/assistant/traitement_question.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/bibliotheque.h"
#include "tests/moteur/assistant/faux_llama.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::FauxLlama;
using test::appel_json;
using test::PontEnregistreur;
using test::RepondeurEnregistreur;

// The ull suffix makes the shift 64-bit: one unit is 1,073,741,824 bytes, and 16 * GIO is
// 17,179,869,184, which would not fit in 32 bits.
constexpr std::uint64_t GIO = 1ull << 30;

// Linux keeps a /proc entry for a child that has ended but was not waited for. False therefore
// means the process has ended and has also been reaped, a stronger claim than "it was killed".
bool processus_existe(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

// Fixture with a four-passage library, a search model and a chat model on disk, and the two states
// the commands work on. The member order matters: faux comes first because donnees() reads its
// folder while assistant is being built.
class PortsFixesDemander : public ::testing::Test {
protected:
    void SetUp() override {
        std::string sql =
            "INSERT INTO documents VALUES ('guide', 'Guide', NULL, NULL, 2021, NULL, 'fr', 'survie', 'oui');\n"
            "INSERT INTO documents VALUES ('memento', 'Mémento', NULL, NULL, 2015, NULL, 'fr', 'sante', 'oui');\n"
            "INSERT INTO documents VALUES ('manual', 'Field Manual', NULL, NULL, 2019, NULL, 'en', 'survie', 'oui');\n";
        // The texts are spliced into single-quoted SQL literals below, so they hold no apostrophe
        // ("l eau"), which would end the literal early. The three dosed lines give 500 mg, 1 g and
        // 650 mg for one medicine, the disagreement that the "ecarts" checks rely on.
        const std::pair<const char*, const char*> lignes[] = {
            {"guide", "Faire bouillir l eau une minute pour la rendre potable."},
            {"guide", "Adulte : 500 mg de paracétamol par prise."},
            {"memento", "Adulte : 1 g de paracétamol par prise."},
            {"manual", "Drink 2 cups of water with 650 mg of Tylenol."},
        };
        int id = 1;
        // Ids run from 1 to 4 in list order. Each row's vector is computed from its own text.
        for (const auto& [document, texte] : lignes)
            sql += "INSERT INTO passages VALUES (" + std::to_string(id++) + ", '" + document + "', NULL, NULL, '" +
                   texte + "', " + tarvik::test::blob_sql(tarvik::test::vecteur_du_faux(texte)) + ");\n";
        // Runs after the passages are inserted, because it copies from that table. Using the
        // passage id as rowid lets a full-text hit lead back to its passage.
        sql += "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n";
        tarvik::test::creer_index_bibliotheque(donnees(), sql);
        faux.dossier.ecrire("modeles/bge-m3-Q8_0.gguf", "GGUF");
        faux.dossier.ecrire("modeles/gemma-4-E4B_q4_0-it.gguf", "GGUF");
        // The bench receives the same shared objects the fixture holds, so a test can change a
        // field or a setting directly and the next command sees it.
        banc.etats.enregistrer(assistant);
        banc.etats.enregistrer(foyer);
    }
    fs::path donnees() const { return faux.dossier.chemin(); }
    PontEnregistreur& pont() { return static_cast<PontEnregistreur&>(*banc.pont); }

    // Writes the setting under the household lock, since commands use the same connection from the
    // bench's pool threads. It takes effect without restarting the engine: a test changes it
    // between two questions.
    void territoire(const char* pays) {
        std::lock_guard v(foyer->verrou);
        foyer::ecrire_reglage(foyer->connexion, "territoire", pays);
    }
    // Dispatches a command and returns without waiting for its reply, which leaves the test thread
    // free to act while the command runs. The caller waits on the returned responder; the
    // expectation covers the dispatch alone, not the command's success.
    std::shared_ptr<RepondeurEnregistreur> lancer(const std::string& nom, const json& arguments) {
        auto r = std::make_shared<RepondeurEnregistreur>();
        EXPECT_TRUE(banc.registre.aiguiller_commande_app(appel_json(nom, arguments, r), banc.etats, banc.pont,
                                                         banc.execution));
        return r;
    }
    // The answer as sent, its keys in order.
    nlohmann::ordered_json demander(const std::string& question, std::uint64_t canal = 1) {
        // The channel number tags the progress messages of this question. Tests give a new number
        // to each question whose steps they read, so that etapes() does not mix two runs.
        const auto r = banc.appeler("demander", {{"question", question}, {"wikipedia", false}, {"auFil", canal}});
        // The streamed *r.erreur is evaluated when the expectation fails, that is, when an error
        // is present, so an empty optional is not dereferenced.
        EXPECT_FALSE(r.erreur) << *r.erreur;
        // Parses the raw reply text as ordered_json, because plain json sorts its keys and the
        // check on their order would be lost. After an error the result is a null value.
        return r.erreur ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(r.texte);
    }
    // Copies the step names received on one channel, in order of arrival. The lock is needed
    // because a running question can append messages while the test polls.
    std::vector<std::string> etapes(std::uint64_t canal) {
        std::lock_guard v(pont().mutex_);
        std::vector<std::string> e;
        for (const auto& [c, m] : pont().canaux)
            if (c == canal) e.push_back(m["etape"]);
        return e;
    }
    std::vector<pid_t> pids() const { return faux.pids(); }

    FauxLlama faux;
    // Clears the variable for the test, so that a value set in the developer's environment cannot
    // choose another chat model.
    tarvik::test::VariableTemporaire sans_modele_force{"PELMUN_MODELE", std::nullopt};
    std::shared_ptr<EtatAssistant> assistant = std::make_shared<EtatAssistant>(donnees(), 16 * GIO, nullptr);
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(PortsFixesDemander, TheFirstQuestionLoadsTheEngineAndTheAnswerNamesItsSources) {
    // The fake streams these two pieces and the answer is their plain concatenation. The second
    // piece starts with its own space, and nothing else adds one.
    faux.scenario({{"discussion", {{"morceaux", {"Faites bouillir l'eau [1]", " une minute [1]."}}}}});
    const auto a = demander("Comment rendre l'eau potable ?", 1);
    std::vector<std::string> cles;
    for (const auto& [cle, valeur] : a.items()) cles.push_back(cle);
    // Compared as a list, so a key that is added, removed or moved fails the test, not just a
    // missing one.
    EXPECT_EQ(cles, (std::vector<std::string>{"question", "texte", "bloquee", "nombres_non_sources",
                                              "doses_non_sourcees", "refus", "passages", "modele", "duree_ms",
                                              "conversions", "equivalents", "equivalents_etats_unis",
                                              "equivalents_royaume_uni", "reglementation_locale", "lois_etats_unis",
                                              "lois_royaume_uni", "ecarts", "palier"}));
    EXPECT_EQ(a["texte"], "Faites bouillir l'eau [1] une minute [1].");
    EXPECT_EQ(a["palier"], "complet");
    EXPECT_EQ(a["modele"], "gemma-4-E4B_q4_0-it");
    ASSERT_FALSE(a["passages"].empty());
    const auto& premier = a["passages"][0];
    EXPECT_EQ(premier["numero"], 1);
    // Both markers in the answer are [1], so excerpt 1 is flagged as cited and the loop below
    // expects the others not to be.
    EXPECT_TRUE(premier["cite"].get<bool>());
    EXPECT_TRUE(premier["wikipedia"].is_null());
    for (std::size_t i = 1; i < a["passages"].size(); ++i) EXPECT_FALSE(a["passages"][i]["cite"].get<bool>());
    // The first four steps are compared and the rest is left open, since each streamed piece may
    // send a further message. The size check comes first because the range below reads four
    // elements.
    const auto e1 = etapes(1);
    ASSERT_GE(e1.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(e1.begin(), e1.begin() + 4),
              (std::vector<std::string>{"chargement", "recherche", "redaction", "texte"}));
    EXPECT_TRUE(dernier_usage(*assistant).has_value());

    // Loaded: no "chargement"; a channel that fails loses only the progress.
    pont().echec_canal = PontEnregistreur::EchecCanal::exception;
    // The channel throws on each send here, yet the full text still comes back in the reply:
    // progress messages are not needed for the answer.
    EXPECT_EQ(demander("Comment rendre l'eau potable ?", 2)["texte"], "Faites bouillir l'eau [1] une minute [1].");
    pont().echec_canal = PontEnregistreur::EchecCanal::aucun;
    // Nothing has been sent on channel 3 yet, so the first step read after the question belongs to
    // that question.
    EXPECT_EQ(etapes(3), std::vector<std::string>{});
    (void)demander("Comment rendre l'eau potable ?", 3);
    EXPECT_EQ(etapes(3).front(), "recherche");

    // Stopped, the next question starts every server again.
    const auto avant = pids();
    EXPECT_EQ(banc.appeler("arreter_assistant").texte, "null");
    // The command has already replied, so the servers must be gone by then and not merely told to
    // end.
    for (pid_t p : avant) EXPECT_FALSE(processus_existe(p)) << p;
    (void)demander("Comment rendre l'eau potable ?", 4);
    EXPECT_EQ(etapes(4).front(), "chargement");
    // The fake's record accumulates across starts. With embeddings and chat, the first load
    // records 2 processes and the restart brings the total to 4.
    EXPECT_EQ(pids().size(), 2 * avant.size());
    // Idle, the stop returns at once.
    EXPECT_EQ(banc.appeler("arreter_assistant").texte, "null");
    EXPECT_EQ(banc.appeler("arreter_assistant").texte, "null");
}

// Tests on real models cap the answer's tokens; the engine the question
// starts asks the model for no more, and the tier's budget stays otherwise.
TEST_F(PortsFixesDemander, ACapOnTheStateBoundsTheAnswersTokens) {
    faux.scenario({{"discussion", {{"morceaux", {"Faites bouillir l'eau [1]."}}}}});
    // Walks the whole request record and keeps the value of the last chat request, or -1 if there
    // was none. The body is stored as a string inside the record, hence the second parse.
    const auto max_tokens = [&] {
        int n = -1;
        for (const auto& r : faux.requetes())
            if (r["chemin"] == "/v1/chat/completions")
                n = json::parse(r["corps"].get<std::string>())["max_tokens"].get<int>();
        return n;
    };
    assistant->jetons_max_generation = 40;
    EXPECT_EQ(demander("Comment rendre l'eau potable ?")["texte"], "Faites bouillir l'eau [1].");
    EXPECT_EQ(max_tokens(), 40);
    // Stopping here makes the second question start a new engine, after the cap has been cleared.
    EXPECT_EQ(banc.appeler("arreter_assistant").texte, "null");
    assistant->jetons_max_generation.reset();
    (void)demander("Comment rendre l'eau potable ?");
    // Without a cap, the request carries the budget of the complete tier, 700 tokens.
    EXPECT_EQ(max_tokens(), 700);
}

TEST_F(PortsFixesDemander, AQuestionOverTheBoundIsRefusedBeforeAnyServer) {
    faux.scenario({{"discussion", {{"morceaux", {"Faites bouillir l'eau [1]."}}}}});
    // Counted in characters: 1,000 accented letters are 2,000 bytes and pass.
    std::string accents;
    for (int i = 0; i < 1000; ++i) accents += "é";
    // The cases hold 1,001 characters in 1,001 bytes, 1,001 characters in 2,001 bytes, and 1,000
    // characters in 2,000 bytes. The accepted one must stay last: it starts the servers, and the
    // refused ones check that no process was ever recorded.
    for (const auto& [question, refusee] : {std::pair{std::string(1001, 'a'), true}, std::pair{accents + "e", true},
                                            std::pair{accents, false}}) {
        const auto r = banc.appeler("demander", {{"question", question}, {"wikipedia", false}, {"auFil", 1}});
        // Fatal on a mismatch, because the next lines dereference the error.
        ASSERT_EQ(r.erreur.has_value(), refusee) << question.size();
        if (refusee) {
            EXPECT_EQ(*r.erreur, "Question trop longue (1001 caractères, 1000 au plus) : raccourcissez-la.");
            EXPECT_TRUE(pids().empty());
        }
    }
}

TEST_F(PortsFixesDemander, WithoutAChatModelTheExcerptsAnswerAndEveryOneCounts) {
    // Removed before the first question, so the engine's first start already finds no chat model.
    fs::remove(donnees() / "modeles/gemma-4-E4B_q4_0-it.gguf");
    territoire("us");
    const auto a = demander("paracetamol dose");
    EXPECT_EQ(a["palier"], "extraits-seuls");
    EXPECT_EQ(a["modele"], "");
    EXPECT_EQ(a["texte"], "");
    EXPECT_FALSE(a["refus"].get<bool>());
    ASSERT_EQ(a["passages"].size(), 4u);
    EXPECT_EQ(etapes(1), (std::vector<std::string>{"chargement", "recherche"}));
    // 500 mg, 1 g and 650 mg of the same medicine in three excerpts, none cited.
    ASSERT_EQ(a["ecarts"].size(), 1u) << a["ecarts"].dump();
    // The versions are 500 mg, 1 g and 650 mg. The last comes from the Tylenol line, so the brand
    // name is matched to paracetamol; the passage on boiling water holds no dose.
    EXPECT_EQ(a["ecarts"][0]["versions"].size(), 3u);
    // The English excerpt's cups get their metric measure; its Tylenol its US generic.
    bool tasses = false;
    // The order of the excerpts depends on the search, so the English one is found by its document
    // and not by its position.
    for (const auto& p : a["passages"])
        if (p["document_id"] == "manual") tasses = !p["conversions"].empty();
    EXPECT_TRUE(tasses);
    ASSERT_FALSE(a["equivalents_etats_unis"].empty());
    EXPECT_EQ(a["equivalents_etats_unis"][0]["generique"], "acetaminophen");
    EXPECT_TRUE(a["equivalents_royaume_uni"].empty());
    EXPECT_TRUE(a["equivalents"].empty());
    // The search may still query the embeddings server; what must not appear is a request for a
    // written answer.
    for (const auto& r : faux.requetes()) EXPECT_NE(r["chemin"], "/v1/chat/completions");

    territoire("uk");
    // Same question and same engine: the territory alone changed, and it moves the equivalents
    // from the US list to the UK one.
    const auto uk = demander("paracetamol dose", 2);
    ASSERT_EQ(uk["equivalents_royaume_uni"].size(), 1u);
    EXPECT_EQ(uk["equivalents_royaume_uni"][0]["nom_royaume_uni"], "paracetamol");
    EXPECT_TRUE(uk["equivalents_etats_unis"].empty());
}

TEST_F(PortsFixesDemander, AnUnsourcedNumberWithholdsTheTextAndItsConversions) {
    territoire("us");
    // The 2 of this answer stands in the cited excerpt ("Drink 2 cups of water with 650 mg of
    // Tylenol."), so the number is sourced and the text goes through.
    faux.scenario({{"discussion", {{"morceaux", {"Drink 2 cups [1]."}}}}});
    auto a = demander("How much water with Tylenol?");
    EXPECT_FALSE(a["bloquee"].get<bool>());
    EXPECT_EQ(a["texte"], "Drink 2 cups [1].");
    EXPECT_FALSE(a["conversions"].empty());
    EXPECT_TRUE(a["ecarts"].empty()) << "one cited excerpt cannot disagree with itself";

    // The 37 appears in none of the four passages while the 2 still does. One unsourced number is
    // enough to withhold the whole text, not just the sentence that holds it.
    faux.scenario({{"discussion", {{"morceaux", {"Drink 2 cups every 37 minutes [1]."}}}}});
    a = demander("How much water with Tylenol?", 2);
    EXPECT_TRUE(a["bloquee"].get<bool>());
    // Comparing the dumps also pins the type: the list holds the string "37", not the number 37.
    EXPECT_EQ(a["nombres_non_sources"].dump(), json({"37"}).dump());
    EXPECT_EQ(a["texte"], "");
    EXPECT_TRUE(a["conversions"].empty());
    // Withheld, every excerpt but the household's counts for the dose gaps.
    EXPECT_EQ(a["ecarts"].size(), 1u);
}

TEST_F(PortsFixesDemander, HouseholdCommandsAnswerWhileAnAnswerStreamsAndTheStopEndsIt) {
    (void)demander("Comment rendre l'eau potable ?");  // loaded
    faux.scenario({{"discussion", {{"nombre", 40}, {"delai_ms", 250}}}});  // ten seconds of answer
    // Sent without waiting: demander() would block this thread until the answer ended, and nothing
    // could be tested during it.
    const auto question = lancer("demander", {{"question", "Comment rendre l'eau potable ?"}, {"wikipedia", false},
                                              {"auFil", 2}});
    // Waits at most 200 times 10 ms, two seconds, for two messages. The engine is already loaded,
    // so "chargement" is absent and index 1 is "redaction". If they never come, at(1) throws and
    // the test fails instead of reading past the end.
    for (int i = 0; i < 200 && etapes(2).size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(etapes(2).at(1), "redaction");
    // A second question reads the tier without the engine's lock and waits
    // for the engine without the household's: its commands still answer.
    const auto autre = lancer("demander", {{"question", "Comment rendre l'eau potable ?"}, {"wikipedia", false},
                                           {"auFil", 3}});
    // Leaves the second question time to get as far as waiting for the engine; without the pause,
    // "membres" might run before there is any contention.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto debut = std::chrono::steady_clock::now();
    EXPECT_FALSE(banc.appeler("membres").erreur);
    // Half a second is far below the ten seconds of generation, so a command stuck behind the
    // running answer would miss this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(500));
    // Shows that "membres" was answered during the generation and not after it.
    EXPECT_FALSE(question->repondu());
    EXPECT_TRUE(etapes(3).empty()) << "the second question waits for the first";

    // The stop (called here: both of the bench's pool threads are taken)
    // ends the running answer and the question waiting for it, long before
    // the ten seconds of the generation.
    debut = std::chrono::steady_clock::now();
    arreter_serveur_modele(*assistant);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(3));
    // The error is read after the reply has arrived. Fatal, since there would be nothing to
    // compare if the wait ran out.
    ASSERT_TRUE(question->attendre());
    EXPECT_EQ(question->erreur(), "Question arrêtée à la demande.");
    ASSERT_TRUE(autre->attendre());
    EXPECT_EQ(autre->erreur(), "Question arrêtée à la demande.");
    for (pid_t p : pids()) EXPECT_FALSE(processus_existe(p)) << p;

    // The next question loads the engine again and is answered.
    faux.scenario(json::object());
    // demander() gives a null value after an error, so a non-null one means the question
    // succeeded. The text is not checked, because the scenario no longer sets one.
    EXPECT_FALSE(demander("Comment rendre l'eau potable ?").is_null());
    EXPECT_EQ(banc.appeler("arreter_assistant").texte, "null");
}

TEST_F(PortsFixesDemander, AnOpenFolderAddsThePersonalDocumentsAndAStoppedChildRestartsTheEngine) {
    Cle32 cle;
    // A fixed, repeatable key: the bytes are 5, 8, 11 and so on. The database is created with this
    // key and the same key is registered below.
    for (std::size_t i = 0; i < Cle32::taille; ++i) cle.data()[i] = static_cast<std::uint8_t>(3 * i + 5);
    const std::string texte = "Notre réserve d eau est dans la cave.";
    tarvik::test::creer_base_personnelle(
        donnees(), cle,
        "INSERT INTO documents VALUES ('perso-notes', 'Mes notes', NULL, NULL, 2024, NULL, 'fr', 'foyer', 'non');\n"
        "INSERT INTO passages (document_id, page, repere, texte, vecteur) VALUES ('perso-notes', NULL, NULL, '" +
            texte + "', " + tarvik::test::blob_sql(tarvik::test::vecteur_du_faux(texte)) +
            ");\nINSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n");
    // Registering the key is what opens the folder for the question that follows.
    chiffrement::enregistrer_dossier_protege(donnees(), &cle);
    faux.scenario({{"discussion", {{"morceaux", {"Dans la cave [1]."}}}}});
    const auto a = demander("Où est notre réserve d eau ?");
    // Passing null closes the folder again. It is done before the checks, so a fatal failure
    // further down cannot leave the key registered.
    chiffrement::enregistrer_dossier_protege(donnees(), nullptr);
    bool perso = false;
    // The personal passage is inserted without an id, yet must come back with one of at least 2^40
    // (1,099,511,627,776). That range keeps it apart from the library's ids, 1 to 4 here.
    for (const auto& p : a["passages"]) perso = perso || p["id"].get<std::int64_t>() >= (std::int64_t{1} << 40);
    EXPECT_TRUE(perso) << a["passages"].dump();

    // A chat child that ended: the next question reloads everything.
    pid_t discussion = 0;
    // The chat server is recognised by its port, 8094, in the recorded arguments. A later match
    // would replace an earlier one, but the engine has started once at this point.
    for (const auto& e : faux.enregistrements())
        if (e.contains("argv") && e["argv"].dump().find("8094") != std::string::npos) discussion = e["pid"];
    // Must be fatal: kill() with pid 0 signals the caller's whole process group, so going on with
    // the initial value would end the test program itself.
    ASSERT_GT(discussion, 0);
    ::kill(discussion, SIGKILL);
    // kill() merely sends the signal. Waiting for the end of the child ensures that the next
    // question meets a dead server and not one still dying.
    tarvik::test::attendre_fin_enfant(discussion);
    (void)demander("Où est notre réserve d eau ?", 2);
    EXPECT_EQ(etapes(2).front(), "chargement");
    // The entry has left /proc, so the restart also reaped the killed child instead of leaving a
    // zombie.
    EXPECT_FALSE(processus_existe(discussion));
}

}  // namespace
}  // namespace tarvik::app
