// A base station's answers to radio questions: the citation renumbering and
// the cut for the radio as tables, the one-running-two-waiting gate, and
// whole answers over the fake llama-server and an index made by the sqlite3
// shell (fixed ports: one suite at a time).
#include <gtest/gtest.h>

#include <thread>

#include "app/assistant/etat_assistant.h"
#include "app/poste_radio/etat_radio.h"
#include "app/poste_radio/questions_base.h"
#include "moteur/assistant/empreinte_bibliotheque.h"
#include "moteur/bibliotheque/index_passages.h"
#include "moteur/commun/texte.h"
#include "tests/kit/bibliotheque.h"
#include "tests/kit/kit.h"
#include "tests/moteur/assistant/faux_llama.h"

namespace tarvik::app {
namespace {

// Checks the base's answering in layers: first the plain text functions, then the queue that
// admits askers, then the thread that turns an answer into a record and an order, and last whole
// answers made from an index and a fake model server. The queue is used in three steps, in this
// order: admettre takes or refuses a place, attendre_tour blocks until the asker's turn, terminer
// frees the place. In the thread tests a lambda gives the answer, so no model is needed. Tests of
// whole answers write their index before asking.
TEST(QuestionsBase, CitationsRenumbered) {
    // Kept: the passages cited as 5 and 7, now the first and the second.
    const std::map<std::uint64_t, std::size_t> gardes{{5, 1}, {7, 2}, {12, 3}, {40, 4}};
    struct Cas {
        const char* texte;
        const char* attendu;
    };
    // A number not kept is dropped: in [3, 5-7] the 3 and the 6 go, 5 becomes 1 and 7 becomes 2. A
    // range stands for the kept numbers inside it, so [12-40] gives 3 and 4. A bracket left empty
    // goes with the blanks before it. One that holds something else, or is not closed, stays as it
    // is, blanks included.
    const Cas cas[] = {
        {"Eau [3, 5-7].", "Eau [1, 2]."},
        {"Eau [3]. Feu [5].", "Eau. Feu [1]."},
        {"Eau  \t[3] bouillie [7;5]", "Eau bouillie [1, 2]"},
        {"Voir [12-40].", "Voir [3, 4]."},
        {"Voir [5–7].", "Voir [1, 2]."},
        {"Voir [note 5].", "Voir [note 5]."},
        {"Voir [5] puis [7", "Voir [1] puis [7"},
        {"Voir [ 5 , x ]", "Voir [ 5 , x ]"},
        {"[5-5]", "[1]"},
        {"Sans crochet.", "Sans crochet."},
    };
    for (const auto& c : cas) EXPECT_EQ(renumeroter_citations(c.texte, gardes), c.attendu) << c.texte;
}

TEST(QuestionsBase, CutForTheRadio) {
    const auto fait_de = [](std::size_t fin_phrase) {
        // 421 bytes of words, one sentence end whose byte after lies at `fin_phrase`.
        std::string t;
        while (t.size() < 421) t += "mot ";
        // One byte past the 420 that still pass uncut below, so a cut has to happen.
        t.resize(421);
        // With 100, byte 99 becomes the full stop and byte 100 the space after it.
        t[fin_phrase - 1] = '.';
        t[fin_phrase] = ' ';
        return t;
    };
    // Only the place of the sentence end differs: at 300 the cut keeps the whole sentence, while
    // at 100 too much would be lost and the cut falls between two words.
    const std::string a_100 = raccourcir_pour_radio(fait_de(100));
    const std::string a_300 = raccourcir_pour_radio(fait_de(300));
    EXPECT_EQ(a_300, fait_de(300).substr(0, 300) + " […]");
    // The mark takes 6 bytes, as … alone is 3, which leaves 414 of the 420. The last space in them
    // is at 411, so the result is 417 bytes long.
    const std::string debut = fait_de(100).substr(0, 414);
    EXPECT_EQ(a_100, debut.substr(0, debut.rfind(' ')) + " […]");
    for (const auto& r : {a_100, a_300}) {
        EXPECT_TRUE(r.ends_with(" […]"));
        EXPECT_LE(r.size(), texte_radio_max);
    }
    EXPECT_EQ(raccourcir_pour_radio("  court.  "), "court.");
    EXPECT_EQ(raccourcir_pour_radio(std::string(420, 'a')), std::string(420, 'a'));
    // No space: cut on a character boundary.
    const std::string e_accents = raccourcir_pour_radio(std::string(1, 'x') + [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "é";
        return s;
    }());
    EXPECT_EQ(e_accents.size(), 413u + std::string(" […]").size()) << "the cut moves back to the start of a character";
    // The value is the offset just past the full stop. The stop inside v1.2 does not count, having
    // no space after it, whereas one at the end of the text does. With a limit of 3 the end at 4
    // is out of reach.
    EXPECT_EQ(fin_de_phrase_suivante("Oui. Non", 10), 4u);
    EXPECT_EQ(fin_de_phrase_suivante("v1.2 fin.", 10), 9u);
    EXPECT_FALSE(fin_de_phrase_suivante("Oui. Non", 3));
}

TEST(QuestionsBase, TheFailureSentenceIsCut) {
    EXPECT_EQ(phrase_echec_question("Eau ?", "modèle absent"), "La base ne peut pas répondre à « Eau ? » : modèle absent");
    // 400 characters and the ellipsis. The cut falls inside the quoted question, so the reason is
    // lost.
    const std::string longue = phrase_echec_question(std::string(500, 'q'), "index absent");
    EXPECT_EQ(nombre_caracteres(longue), 401u);
    EXPECT_TRUE(longue.ends_with("q…"));
}

TEST(QuestionsBase, OneAnsweredTwoWaitingOnePerAsker) {
    // Nobody calls attendre_tour on this queue: the places are counted at admission, three in all,
    // one to answer and two to wait.
    FileQuestionsBase file;
    std::vector<bool> admises;
    for (std::uint32_t demandeur : {1u, 2u, 3u, 4u, 5u}) admises.push_back(file.admettre(demandeur));
    EXPECT_EQ(admises, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_FALSE(file.admettre(9)) << "full";

    FileQuestionsBase seule;
    EXPECT_TRUE(seule.admettre(7));
    EXPECT_FALSE(seule.admettre(7)) << "a second question from an asker still waiting";
    // Nobody is ahead, so this returns at once and asker 7 holds the turn.
    seule.attendre_tour();
    std::atomic<bool> passe{false};
    EXPECT_TRUE(seule.admettre(8));
    std::thread suivante([&] {
        seule.attendre_tour();
        passe = true;
        seule.terminer(8);
    });
    // Gives the thread time to pass wrongly; were it not scheduled by then, the check would say
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(passe) << "one answer at a time";
    seule.terminer(7);
    suivante.join();
    EXPECT_TRUE(passe);
    EXPECT_TRUE(seule.admettre(7)) << "answered: the asker may ask again";
}

// The answering thread against a station state and its order channel.
class ReponsesBase : public ::testing::Test {
protected:
    // The context gets the same state and the sending end of the channel; the test keeps the
    // receiving end and so plays the station.
    ReponsesBase() {
        radio->dossier_radio = dossier.chemin() / "radio";
        radio->statut.noeud = 0x50454C4D;
        contexte.radio = radio;
        contexte.notifier = [this](const std::optional<radio::MessageRadio>&) { ++notifications; };
    }
    // The answer is made on another thread, so it is awaited for up to five seconds. If none
    // comes, a stop order is returned and the caller goes on to a readable failure.
    radio::poste::OrdrePoste ordre_suivant() {
        auto o = canal.second.recevoir_pendant(std::chrono::seconds(5));
        EXPECT_TRUE(o) << "no order reached the station";
        return o ? std::move(*o) : radio::poste::OrdrePoste{radio::poste::Arreter{}};
    }
    // An answer goes out as a Reponse and a failure as a Texte; both are read here, so a test
    // compares one string.
    static std::string texte_de(const radio::poste::OrdrePoste& o) {
        const auto* suivi = std::get_if<radio::poste::EnvoyerSuivi>(&o);
        if (!suivi) return "(pas un envoi suivi)";
        if (const auto* t = std::get_if<radio::Texte>(&suivi->message)) return t->texte;
        if (const auto* r = std::get_if<radio::Reponse>(&suivi->message)) return r->texte;
        return "(autre message)";
    }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<EtatRadio> radio = std::make_shared<EtatRadio>();
    std::pair<radio::poste::EmetteurPoste, radio::poste::RecepteurPoste> canal =
        radio::poste::canal_ordres<radio::poste::OrdrePoste>();
    // Declared after canal, whose sending end it takes.
    ContexteReponses contexte{radio, canal.first, {}};
    std::atomic<int> notifications{0};
};

TEST_F(ReponsesBase, TheAnswerIsRecordedSavedSentAndNotified) {
    lancer_reponse_question(
        contexte, [](std::string_view) { return ReponseBase{"Oui [1].", {41, 42}, 0xABCD, false}; }, 0x11, 9,
        "Eau ?");
    // Nothing is waited for after this order, so the checks below count on the record, the file
    // and the notification being done before it is sent.
    const auto o = ordre_suivant();
    const auto* suivi = std::get_if<radio::poste::EnvoyerSuivi>(&o);
    ASSERT_TRUE(suivi);
    EXPECT_EQ(suivi->destination, 0x11u);
    EXPECT_EQ(suivi->message, radio::MessageAir(radio::Reponse{9, 0xABCD, false, {41, 42}, "Oui [1]."}));
    std::lock_guard verrou(radio->verrou);
    ASSERT_EQ(radio->statut.messages.size(), 1u);
    const auto& m = radio->statut.messages[0];
    EXPECT_EQ(m.id, suivi->id);
    EXPECT_EQ(m.de, 0x50454C4Du);
    EXPECT_EQ(m.vers, 0x11u);
    EXPECT_EQ(m.etat, "en-attente");
    EXPECT_TRUE(fs::exists(radio->dossier_radio / "messages.jsonl"));
    EXPECT_EQ(notifications, 1);
}

TEST_F(ReponsesBase, AFailureIsSentAsTheSentenceAndFiveQuestionsGiveThreeAnswers) {
    // What the responder throws reaches the asker as a sentence, not as silence.
    lancer_reponse_question(
        contexte, [](std::string_view) -> ReponseBase { throw Erreur("modèle absent"); }, 0x11, 1, "Eau ?");
    EXPECT_EQ(texte_de(ordre_suivant()), "La base ne peut pas répondre à « Eau ? » : modèle absent");

    std::mutex verrou;
    std::condition_variable feu;
    bool libre = false;
    // Holds each answer back until libre is set, so the places stay taken while the five questions
    // come in. The locals are captured by reference, so the three answers are read before the test
    // ends.
    const RepondeurRadio lent = [&](std::string_view) {
        std::unique_lock v(verrou);
        feu.wait(v, [&] { return libre; });
        return ReponseBase{"Réponse.", {}, 1, false};
    };
    for (std::uint32_t demandeur = 1; demandeur <= 5; ++demandeur)
        lancer_reponse_question(contexte, lent, demandeur, 2, "Feu ?");
    const std::string refus = "La base ne peut pas répondre à « Feu ? » : trop de questions en attente, réessayez plus tard";
    // Askers 4 and 5 find the three places taken and are refused at once, so the refusals come out
    // before the first answer.
    EXPECT_EQ(texte_de(ordre_suivant()), refus);
    EXPECT_EQ(texte_de(ordre_suivant()), refus);
    {
        std::lock_guard v(verrou);
        libre = true;
    }
    feu.notify_all();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(texte_de(ordre_suivant()), "Réponse.");
}

constexpr std::uint64_t GIO = 1ull << 30;

class PortsFixesQuestionsBase : public ::testing::Test {
protected:
    // One document per test, so the one passage found is the answer's [1].
    void index(const char* document, const char* texte) {
        // The text goes between SQL quotes as it is, so it must hold no apostrophe: hence "l eau".
        // The vector is computed from that same text. The full-text table takes its rowid from the
        // passage's id, so both tables name the passage by 41.
        const std::string sql = std::string("INSERT INTO documents VALUES ('") + document +
                                "', 'Guide', NULL, NULL, 2021, NULL, 'fr', 'survie', 'oui');\n"
                                "INSERT INTO passages VALUES (41, '" +
                                document + "', NULL, NULL, '" + texte + "', " +
                                tarvik::test::blob_sql(tarvik::test::vecteur_du_faux(texte)) +
                                ");\nINSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n";
        tarvik::test::creer_index_bibliotheque(donnees(), sql);
        // The model files hold four letters only: the fake server answers in their place.
        faux.dossier.ecrire("modeles/bge-m3-Q8_0.gguf", "GGUF");
        faux.dossier.ecrire("modeles/gemma-4-E4B_q4_0-it.gguf", "GGUF");
    }
    fs::path donnees() const { return faux.dossier.chemin(); }
    // Read straight from the index, to compare with what the answer reports.
    std::uint32_t empreinte() {
        base::Connexion cx = bibliotheque::ouvrir_index_passages(donnees() / "index/pelmun.sqlite");
        return assistant::empreinte_bibliotheque(cx);
    }
    ReponseBase demander(const char* question, foyer::Territoire pays = foyer::Territoire::france) {
        return repondeur_radio(assistant, donnees(), assistant::Territoire{pays, std::nullopt, std::nullopt})(question);
    }

    tarvik::test::FauxLlama faux;
    // Keeps a value of this variable on the machine from changing the test. It stands before
    // assistant, so it is in force when that is built.
    tarvik::test::VariableTemporaire sans_modele_force{"PELMUN_MODELE", std::nullopt};
    std::shared_ptr<EtatAssistant> assistant = std::make_shared<EtatAssistant>(donnees(), 16 * GIO, nullptr);
};

TEST_F(PortsFixesQuestionsBase, ASharedPassageIsNamedAndCitedFromOne) {
    index("guide", "Faire bouillir l eau une minute pour la rendre potable.");
    faux.scenario({{"discussion", {{"morceaux", {"Faites bouillir l'eau [1]", " une minute [1]."}}}}});
    const ReponseBase r = demander("Comment rendre l'eau potable ?");
    EXPECT_EQ(r.texte, "Faites bouillir l'eau [1] une minute [1].");
    // The index's own id, listed once although the text cites the passage twice.
    EXPECT_EQ(r.passages, std::vector<std::uint32_t>{41});
    EXPECT_FALSE(r.refus);
    EXPECT_EQ(r.empreinte_index, empreinte());
    EXPECT_NE(r.empreinte_index, 0u);
}

TEST_F(PortsFixesQuestionsBase, APersonalPassageIsNeverSentNorItsWords) {
    // The same text as in the test before; the perso- at the start of the document's name is what
    // makes it personal.
    index("perso-ordonnance", "Faire bouillir l eau une minute pour la rendre potable.");
    faux.scenario({{"discussion", {{"morceaux", {"Faites bouillir l'eau [1]."}}}}});
    const struct {
        foyer::Territoire pays;
        const char* texte;
    } cas[] = {
        {foyer::Territoire::france,
         "La réponse s'appuie sur des documents personnels de la base, qui ne sont pas transmis. Passages de la "
         "bibliothèque commune :"},
        {foyer::Territoire::etats_unis,
         "The answer relies on personal documents of the base station, which are not sent. Passages from the shared "
         "library:"},
    };
    for (const auto& c : cas) {
        const ReponseBase r = demander("Comment rendre l'eau potable ?", c.pays);
        // The sentence replaces the whole answer, in the language of the territory. Nothing
        // follows its colon, the one passage found being personal.
        EXPECT_EQ(r.texte, c.texte);
        EXPECT_TRUE(r.passages.empty());
    }
}

TEST_F(PortsFixesQuestionsBase, AHeldBackAnswerListsThePassagesItDidNotCite) {
    index("guide", "Faire bouillir l eau une minute pour la rendre potable.");
    // The passage speaks of one minute, so the 37 has no source in it. The text cites nothing
    // either, and the passage found is still listed for the asker to read.
    faux.scenario({{"discussion", {{"morceaux", {"Faites bouillir l'eau 37 minutes."}}}}});
    const ReponseBase r = demander("Comment rendre l'eau potable ?");
    EXPECT_EQ(r.texte, "Réponse retenue par le contrôle des chiffres : lisez les passages.");
    EXPECT_EQ(r.passages, std::vector<std::uint32_t>{41});
}

TEST_F(PortsFixesQuestionsBase, WithoutALibraryTheAnswerFails) {
    // Only the embedding model is there. The missing index must end in an exception, which the
    // answering thread turns into a sentence for the asker.
    faux.dossier.ecrire("modeles/bge-m3-Q8_0.gguf", "GGUF");
    EXPECT_THROW(demander("Comment rendre l'eau potable ?"), Erreur);
}

}  // namespace
}  // namespace tarvik::app
