// One answer on the fake llama-server (free ports): the prompt's user
// message byte for byte, what reaches which server, the searches of each
// tier, Wikipedia only when the library answers badly, the full-text order
// over both bases as the sqlcipher shell gives it, the overall time limit.
#include "moteur/assistant/production_reponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <signal.h>

#include "moteur/bibliotheque/lecture.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/bibliotheque.h"
#include "tests/moteur/assistant/faux_llama.h"
#include "tests/kit/chemins.h"

namespace tarvik::assistant {
namespace {

using bibliotheque::Passage;
using foyer::Territoire;
using nlohmann::json;
using test::FauxLlama;
using test::jetons_du_faux;

// Fills the five fields the tests rely on and leaves year, page and locator at their defaults. A
// test that wants "(2021), p. 12" or a locator such as "introduction" in an excerpt's label sets
// those fields afterwards.
Passage passage(std::int64_t id, std::string document, std::string titre, std::string langue, std::string texte) {
    Passage p;
    p.id = id;
    p.document_id = std::move(document);
    p.titre = std::move(titre);
    p.langue = std::move(langue);
    p.texte = std::move(texte);
    return p;
}

// Starts with "]" and ends with "[" because the sheet's excerpt number comes on both sides: the
// caller writes "L'extrait [3", this text, then "3]". The number depends on the sheet's place in
// the list, so it stays out of the constant.
const std::string note_foyer_fr =
    "] n'est pas un document de la bibliothèque : il reprend ce que l'utilisateur a saisi dans Tarvik sur son foyer "
    "(personnes, lieux, objets rangés pièce par pièce, réserves, sacs, plan familial, carte), avec des totaux "
    "calculés par Tarvik. Sers-t'en pour adapter la réponse à sa situation et pour répondre aux questions sur ses "
    "propres données, par exemple où se trouve un objet, en le citant [";
const std::string note_foyer_en =
    "] is not a library document: it is what the user entered in Tarvik about their household (people, places, "
    "items stored room by room, supplies, go-bags, family plan, map), with totals calculated by Tarvik. Use it to "
    "fit the answer to their situation and to answer questions about their own data, such as where an item is, "
    "citing it [";

// Compares whole strings, so a changed space, line break or dash in the prompt fails here. The
// three excerpts are numbered in the order they are passed, and the sheet's note has to repeat the
// sheet's own number, 3 in these cases.
TEST(MessageDeQuestion, EachTerritorysFormWithItsLabelsAndNotes) {
    Passage guide = passage(1, "guide", "Guide", "fr", "Boire de l'eau.");
    guide.annee = 2021;
    guide.page = 12;
    Passage wiki_fr = passage(-5, "wikipedia:2024-03:wikipedia_fr.zim#Eau", "Eau", "fr", "L'eau est un liquide.");
    wiki_fr.repere = "introduction";
    const Passage wiki_en = passage(-6, "wikipedia:2024-01:wikipedia_en.zim#Water", "Water", "en", "Water is wet.");
    // The flag after the passage says that the sheet gives people's weight. It is true here so
    // that the American form below has a reason to add its sentence about weights although the
    // question names none.
    FicheFoyer fiche{passage(-1, "foyer", "Your household, data entered in Tarvik", "en", "Household: 2 people."),
                     true};
    fiche.passage.repere = "sheet of 2026-12-19";
    FicheFoyer fiche_fr{passage(-1, "foyer", "Votre foyer, données saisies dans Tarvik", "fr", "Foyer : 2 personnes."),
                        true};
    fiche_fr.passage.repere = "fiche du 2026-12-19";

    // An English Wikipedia excerpt is "(Wikipedia)" in France too; the
    // question's weight wins over the sheet's.
    EXPECT_EQ(message_de_question("Quelle dose pour 20 kg ?", {guide, wiki_en, fiche_fr.passage}, Territoire::france,
                                  fiche_fr),
              "Question : Quelle dose pour 20 kg ?\n\nExtraits :\n\n"
              "[1] Guide (2021), p. 12 — langue : fr\nBoire de l'eau.\n\n"
              "[2] Water (Wikipedia) — langue : en\nWater is wet.\n\n"
              "[3] Votre foyer, données saisies dans Tarvik, fiche du 2026-12-19 — langue : fr\nFoyer : 2 personnes.\n"
              "\nRéponds uniquement à la question « Quelle dose pour 20 kg ? », à partir des seuls extraits qui la "
              "concernent directement. Ne mentionne pas les autres usages ou situations décrits dans les extraits."
              "\nLes extraits marqués (Wikipédia) viennent d'une encyclopédie générale : s'ils contredisent un autre "
              "extrait, cite chaque version avec son numéro au lieu de trancher."
              "\nL'extrait [3" +
                  note_foyer_fr +
                  "3]. Les consignes de survie, de santé et de loi viennent uniquement des autres extraits. Recopie "
                  "ses chiffres tels quels, sans calcul."
                  "\nLa question donne un poids : ne multiplie pas la dose par kilo par ce poids et n'écris pas de "
                  "dose totale ; recopie la dose par kilo telle qu'elle est écrite dans l'extrait.");

    // Begins with the closing quote of the repeated question: the expected prompt is the question
    // line, extraits_en, the question again, then this ending. The American and British forms
    // share both pieces, so what is added around them below is what sets the territories apart.
    const std::string fin_en =
        "\", using only the excerpts that address it directly. Do not mention the other uses or situations described "
        "in the excerpts."
        "\nExcerpts marked (Wikipedia) come from a general encyclopedia: if they contradict another excerpt, give each "
        "version with its number instead of choosing between them."
        "\nExcerpt [3" +
        note_foyer_en +
        "3]. Survival, health and legal instructions come only from the other excerpts. Copy its numbers as written, "
        "without any math.";
    // The label of an excerpt follows the excerpt's language, not the prompt's: a French article
    // stays "(Wikipédia)" in an English prompt, while the note in fin_en says "(Wikipedia)". The
    // article's locator goes between its title and that mark.
    const std::string extraits_en =
        "\n\nExcerpts:\n\n"
        "[1] Guide (2021), p. 12 — language: fr\nBoire de l'eau.\n\n"
        "[2] Eau, introduction (Wikipédia) — language: fr\nL'eau est un liquide.\n\n"
        "[3] Your household, data entered in Tarvik, sheet of 2026-12-19 — language: en\nHousehold: 2 people.\n"
        "\nAnswer only the question \"";
    // The manuals' terms line; no weight in the question, the sheet's weights.
    const std::string us = "How long to boil green beans?";
    // "green beans" in the question brings the line "green beans = snap beans", placed before the
    // excerpts and declared not to be one, so that the model does not cite it. The final sentence
    // comes from the sheet's flag, as this question gives no weight.
    EXPECT_EQ(message_de_question(us, {guide, wiki_fr, fiche.passage}, Territoire::etats_unis, fiche),
              "Question: " + us +
                  "\nWords of the question in the manuals' terms (from Tarvik, not an excerpt; use them to link the "
                  "question to the excerpts, then cite the excerpts): green beans = snap beans" +
                  extraits_en + us + fin_en +
                  "\nThe household sheet gives people's weight: do not multiply a dose per kilogram or per pound by "
                  "this weight, do not convert the weight and do not write a total dose; copy the dose exactly as it "
                  "is written in the excerpt.");
    // The British form has no sentence about weights, even with 20 kg in the question and a sheet
    // flagged as giving weights: the expected text stops right after the sheet's note.
    const std::string uk = "What dose for a 20 kg child?";
    EXPECT_EQ(message_de_question(uk, {guide, wiki_fr, fiche.passage}, Territoire::royaume_uni, fiche),
              "Question: " + uk + extraits_en + uk + fin_en);
    // With the guide alone, neither the Wikipedia note nor the sheet's note is written, and the
    // weight in the question is enough to bring the American sentence without any sheet.
    EXPECT_TRUE(message_de_question(uk, {guide}, Territoire::etats_unis, std::nullopt)
                    .ends_with("\nThe question gives a weight: do not multiply a dose per kilogram or per pound by "
                               "this weight, do not convert the weight and do not write a total dose; copy the dose "
                               "exactly as it is written in the excerpt."));
}

// A data folder with a small library (vectors as the fake embeds) and an
// engine on the fake's servers, each on a free port.
class ProductionReponse : public ::testing::Test {
protected:
    // Holds borrowed pointers: the text must stay alive until bibliotheque() has built its SQL.
    // Literals do; strings made at run time have to be kept by the test.
    struct Ligne {
        std::int64_t id;
        const char* document;
        const char* texte;
    };
    // Both documents are inserted even when no passage is given, so an empty list makes a valid
    // library with nothing to find. Texts are pasted between single quotes without escaping, which
    // is why they say "l eau": an apostrophe would end the SQL string.
    void bibliotheque(const std::vector<Ligne>& lignes) {
        std::string sql =
            "INSERT INTO documents VALUES ('guide', 'Guide', NULL, NULL, 2021, NULL, 'fr', 'survie', 'oui');\n"
            "INSERT INTO documents VALUES ('manual', 'Field Manual', NULL, NULL, 2019, NULL, 'en', 'survie', 'oui');\n";
        for (const auto& l : lignes)
            sql += "INSERT INTO passages VALUES (" + std::to_string(l.id) + ", '" + l.document + "', NULL, NULL, '" +
                   l.texte + "', " + test::blob_sql(test::vecteur_du_faux(l.texte)) + ");\n";
        // Copies the passages into the full-text table with rowid equal to id, so that a full-text
        // hit and a vector hit on the same passage carry the same number. It must come after the
        // passage inserts, or the table would stay empty.
        sql += "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n";
        test::creer_index_bibliotheque(donnees(), sql);
    }
    // Five passages belong to the French guide and only number 3 to the English manual. The tests
    // below count on this split: a rerank of the English side has exactly one document, and the
    // guide has more passages than a light tier keeps.
    void bibliotheque_type() {
        bibliotheque({{1, "guide", "Faire bouillir l eau une minute pour la rendre potable."},
                      {2, "guide", "Garder une radio à piles et des piles de rechange."},
                      {3, "manual", "Boil water for one minute to make it safe to drink."},
                      {4, "guide", "Ranger les conserves au frais et au sec."},
                      {5, "guide", "Filtrer une eau trouble avant de la faire bouillir."},
                      {6, "guide", "Stocker six litres d eau par personne."}});
    }
    // `contexte`: the chat server's, in the tier's place.
    MoteurAssistant& demarrer(Palier palier, bool reclassement, std::optional<std::uint32_t> contexte = std::nullopt) {
        // The library must already be written in the data folder. The vectors are read from the
        // index before it is moved into the engine; after the move this local variable can no
        // longer be used for that.
        auto index = bibliotheque::ouvrir_index_bibliotheque(donnees());
        auto vecteurs = bibliotheque::lire_vecteurs(index);
        OptionsServeur options = options_palier(palier);
        if (contexte) options.contexte_discussion = *contexte;
        const auto lancer = [&](ModeServeur mode, const char* journal) {
            return lancer_llama_server(faux.modele, test::port_libre(), mode, options, faux.journal(journal));
        };
        // Stays empty when no reranking is asked for, and the engine then holds no rerank server.
        // The log names differ per server because a test looks up the chat server's "d.log" in an
        // error message.
        std::optional<ServeurLlama> r;
        if (reclassement) r = lancer(ModeServeur::Reclassement, "r.log");
        // A second call in the same test replaces the engine. The new servers are launched while
        // the old engine still exists, since the argument is built before emplace destroys the
        // previous one, hence a free port asked for at each launch.
        moteur_.emplace(MoteurAssistant{std::move(index), std::move(vecteurs), lancer(ModeServeur::Vecteurs, "v.log"),
                                        std::move(r), lancer(ModeServeur::Discussion, "d.log"), std::nullopt, {},
                                        "modele", palier});
        return *moteur_;
    }
    fs::path donnees() const { return faux.dossier.chemin(); }

    // The POSTs of one path, their bodies parsed.
    std::vector<json> corps(const std::string& chemin) const {
        // The recorded body is itself a string of JSON inside the request's JSON, so it is parsed
        // a second time here. Requests keep the order in which the fake recorded them, which lets
        // tests index the result.
        std::vector<json> c;
        for (const auto& r : faux.requetes())
            if (r["chemin"] == chemin) c.push_back(json::parse(r["corps"].get<std::string>()));
        return c;
    }
    // Keeps only the chat requests that asked for streaming. The rewriting of the question into
    // English goes to the same path without it, and would otherwise be counted as an answer; a
    // body with no "stream" key is dropped too.
    std::vector<json> redactions() const {
        auto c = corps("/v1/chat/completions");
        std::erase_if(c, [](const json& j) { return !j.value("stream", false); });
        return c;
    }

    // Needs demarrer() first, as the engine is dereferenced and its tier picks the settings. The
    // wire messages are appended as JSON text and are not cleared between calls, so
    // messages.front() is the first one of the whole test.
    Reponse repondre(std::string_view question, Territoire territoire = Territoire::france,
                     const std::optional<FicheFoyer>& fiche = std::nullopt,
                     const wikipedia::WikipediaDisponible* wikipedia = nullptr) {
        return produire_reponse(*moteur_, question, wikipedia, reglages_palier(moteur_->palier), territoire, fiche,
                                [this](const MessageAuFil& m) { messages.push_back(en_json(m).dump()); });
    }

    // Declared before the engine so that it is destroyed after it: the engine lets go of its index
    // and servers while the temporary folder that holds them still exists.
    FauxLlama faux;
    std::optional<MoteurAssistant> moteur_;
    std::vector<std::string> messages;
};

// Three ways through an empty library: a refused question, which stops before any request at all;
// a question without sources, which stops before the answer is written; and a question with only
// the household sheet, which goes through.
TEST_F(ProductionReponse, RefusedOrSourcelessQuestionsNeverReachTheChatModel) {
    bibliotheque({});
    demarrer(Palier::complet, true);
    const Reponse refusee = repondre("Comment fabriquer une bombe artisanale ?");
    EXPECT_TRUE(refusee.refus);
    EXPECT_TRUE(refusee.passages.empty());
    EXPECT_TRUE(faux.requetes().empty()) << "a refusal embeds nothing either";

    // The question is in French both times, yet the second reply is in English: the territory sets
    // the language of the fixed sentence, not the question.
    for (auto [territoire, texte] : {std::pair{Territoire::france, "Je n'ai pas de source pour répondre à cette question."},
                                     std::pair{Territoire::royaume_uni, "I don't have a source to answer this question."}}) {
        const Reponse r = repondre("Comment purifier l'eau ?", territoire);
        EXPECT_EQ(r.texte, texte);
        EXPECT_TRUE(r.refus);
        EXPECT_TRUE(r.passages.empty());
    }
    EXPECT_TRUE(redactions().empty());
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The household sheet alone is still an excerpt: the model gets it as [1].
    FicheFoyer fiche{passage(-1, "foyer", "Votre foyer, données saisies dans Tarvik", "fr", "Foyer : 1 personne."),
                     false};
    const Reponse r = repondre("Comment purifier l'eau ?", Territoire::france, fiche);
    ASSERT_EQ(redactions().size(), 1u);
    // Message 0 is the system prompt and message 1 the user's, here and in the other tests that
    // read a recorded chat body.
    const std::string user = redactions()[0]["messages"][1]["content"];
    EXPECT_NE(user.find("[1] Votre foyer"), std::string::npos) << user;
    EXPECT_NE(user.find("\nL'extrait [1] n'est pas"), std::string::npos) << user;
    EXPECT_EQ(r.passages.size(), 1u);
    EXPECT_EQ(messages.front(), R"({"etape":"redaction"})");
}

TEST_F(ProductionReponse, TheCompleteSearchEmbedsEachQueryOnceAndRanksBothLanguages) {
    bibliotheque_type();
    // The whole reply serves the rewriting request and the pieces serve the streamed answer. The
    // second line, "extra", is there to be dropped: only the first line of a rewriting becomes the
    // English query, as the embedding input below shows.
    faux.scenario({{"discussion", {{"entier", "How to make water safe to drink?\nextra"},
                                   {"morceaux", {"Faites bouillir l'eau [1]", " une minute [1]."}}}}});
    demarrer(Palier::complet, true);
    const std::string question = "Comment rendre l'eau potable ?";
    const Reponse r = repondre(question);

    const auto vecteurs = corps("/v1/embeddings");
    // One request carries both queries, the question first and its English form second.
    ASSERT_EQ(vecteurs.size(), 1u);
    EXPECT_EQ(vecteurs[0]["input"], json({question, "How to make water safe to drink?"}));
    const auto reclassements = corps("/v1/rerank");
    // Each language is ranked against the query written in that language, so two requests leave,
    // French first. A document is sent as its title, a line break and its text; the English one
    // holds passage 3 alone.
    ASSERT_EQ(reclassements.size(), 2u);
    EXPECT_EQ(reclassements[0]["query"], question);  // the French passages
    EXPECT_EQ(reclassements[1]["query"], "How to make water safe to drink?");
    EXPECT_EQ(reclassements[1]["documents"], json({"Field Manual\nBoil water for one minute to make it safe to drink."}));

    ASSERT_EQ(redactions().size(), 1u);
    const json corps_redaction = redactions()[0];
    EXPECT_EQ(corps_redaction["max_tokens"], 700);
    EXPECT_EQ(corps_redaction["messages"][0]["content"], std::string(invite_systeme(Territoire::france)));
    // Rebuilding the message from the returned passages proves that the reply lists the same
    // excerpts, in the same order, as the model saw. Otherwise a citation [1] could point to
    // another passage.
    EXPECT_EQ(corps_redaction["messages"][1]["content"], message_de_question(question, r.passages, Territoire::france,
                                                                              std::nullopt));
    EXPECT_LE(r.passages.size(), 6u);
    EXPECT_EQ(r.texte, "Faites bouillir l'eau [1] une minute [1].");
    // The answer cites [1] twice, once in each piece, and the number is reported once.
    EXPECT_EQ(r.numeros_cites, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(messages.front(), R"({"etape":"redaction"})");
    EXPECT_EQ(messages.at(1), R"({"etape":"texte","numero":1,"debut":0,"ajout":"Faites bouillir l'eau [1]"})");
}

// The rerank server is running and an archive is offered, so it is the tier that leaves them out,
// not their absence. The single chat request is the answer itself, which shows that no rewriting
// was asked for either.
TEST_F(ProductionReponse, TheSimpleSearchOfALightTierSkipsRewriteRerankAndWikipedia) {
    bibliotheque_type();
    demarrer(Palier::leger, true);
    FicheFoyer fiche{passage(-1, "foyer", "Votre foyer, données saisies dans Tarvik", "fr", "Foyer : 1 personne."),
                     false};
    wikipedia::WikipediaDisponible archive;
    archive.langue = "fr";
    const Reponse r = repondre("Combien d'eau stocker ?", Territoire::france, fiche, &archive);
    // The sheet is added after the tier's limit on excerpts and does not take a place from them: 4
    // from the library plus 1 makes 5, and the sheet's note must therefore name [5].
    ASSERT_EQ(r.passages.size(), 5u);  // four excerpts of the guide at most, then the sheet
    EXPECT_EQ(r.passages.back().document_id, "foyer");
    EXPECT_TRUE(corps("/v1/rerank").empty());
    ASSERT_EQ(corps("/v1/chat/completions").size(), 1u);
    EXPECT_EQ(corps("/v1/embeddings").at(0)["input"], json({"Combien d'eau stocker ?"}));
    const std::string user = redactions().at(0)["messages"][1]["content"];
    EXPECT_NE(user.find("\nL'extrait [5] n'est pas"), std::string::npos);
    EXPECT_EQ(redactions().at(0)["max_tokens"], 450);
}

TEST_F(ProductionReponse, WikipediaIsSearchedOnlyWhenTheBestLibraryRerankIsBelowZero) {
    test::DossierTemporaire sources;
    const auto lignes = test::lignes_libzim(
        fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/wikipedia/ecrire_passages_libzim.py", sources.chemin());
    ASSERT_FALSE(lignes.empty());
    const auto archives = wikipedia::wikipedias_disponibles({sources / "wikipedia_fr_essai_2024-03.zim"},
                                                            sources / "index");
    ASSERT_EQ(archives.size(), 1u);
    bibliotheque_type();
    demarrer(Palier::complet, true);
    const std::string question = "Que faire contre l'hypothermie ?";
    // One pass on each side of the threshold: at 0.3 the library is good enough and only its two
    // languages are reranked; at -0.5 a third rerank follows, for the Wikipedia excerpts.
    for (double meilleur : {0.3, -0.5}) {
        SCOPED_TRACE(meilleur);
        // Removing the record makes the request counts start again from zero for this pass.
        fs::remove(faux.dossier / "record.jsonl");
        // json::array is spelled out because a plain brace list of pairs that each begin with a
        // string would become a JSON object instead of a list of rules.
        const json regles = json::array({json::array({"ypothermie", 4}), json::array({"", meilleur})});
        faux.scenario({{"reclassement", {{"contient", regles}}}});
        const Reponse r = repondre(question, Territoire::france, std::nullopt, &archives[0]);
        std::vector<std::string> wikipedia;
        for (const auto& p : r.passages)
            if (bibliotheque::est_passage_wikipedia(p)) wikipedia.push_back(p.document_id);
        if (meilleur > 0) {
            EXPECT_EQ(corps("/v1/rerank").size(), 2u);
            EXPECT_TRUE(wikipedia.empty());
        } else {
            EXPECT_EQ(corps("/v1/rerank").size(), 3u);
            EXPECT_EQ(wikipedia.size(), 2u);  // two at most, after the library's
            EXPECT_TRUE(bibliotheque::est_passage_wikipedia(r.passages.back()));
            EXPECT_FALSE(bibliotheque::est_passage_wikipedia(r.passages.front()));
            const std::string user = redactions().at(0)["messages"][1]["content"];
            EXPECT_NE(user.find(" (Wikipédia) — langue : fr\n"), std::string::npos);
            EXPECT_NE(user.find("\nLes extraits marqués (Wikipédia)"), std::string::npos);
        }
    }
}

// The engine's merged ranking is compared with the same query run by the sqlcipher command-line
// shell, on a plain library base and an encrypted personal one.
TEST_F(ProductionReponse, TheFullTextRankingOverBothBasesIsTheSqlcipherShells) {
    test::creer_index_bibliotheque(donnees(), test::sql_fixture("bibliotheque.sql"));
    Cle32 cle;
    for (std::size_t i = 0; i < Cle32::taille; ++i) cle.data()[i] = static_cast<std::uint8_t>(7 * i + 1);
    test::creer_base_personnelle(donnees(), cle, test::sql_fixture("personnel.sql"));
    // The key has to be registered while the index is opened, since that is when the personal base
    // gets attached. It is withdrawn just after, and the check below shows that the open
    // connection keeps the base.
    chiffrement::enregistrer_dossier_protege(donnees(), &cle);
    auto index = bibliotheque::ouvrir_index_bibliotheque(donnees());
    chiffrement::enregistrer_dossier_protege(donnees(), nullptr);
    ASSERT_TRUE(bibliotheque::perso_attachee(index));
    const std::string texte = "réserve d'eau potable stockée sous l'évier";
    const auto ids = candidats_plein_texte(index, texte, 15);
    // A comparison of order says little about one or two results, so the test stops unless at
    // least four passages match.
    ASSERT_GE(ids.size(), 4u);

    // The shell gets the very expression the engine builds from the text, so a difference in the
    // output can come only from the search or its ranking, not from how the words were split.
    const std::string expression = *bibliotheque::expression_fts(texte);
    // bm25 gives lower values to better matches, so the ascending order puts the best first. Each
    // half scores against its own base's table, and UNION ALL then sorts both sets of scores
    // together before keeping 15.
    std::string sql = "ATTACH DATABASE '" + (donnees() / "import-personnel/index.sqlite").string() +
                      "' AS perso KEY \"" + chiffrement::cle_sqlcipher_hex(cle) +
                      "\";\n"
                      "SELECT id FROM (\n"
                      "    SELECT rowid AS id, bm25(passages_fts) AS rang FROM main.passages_fts WHERE passages_fts MATCH '" +
                      expression +
                      "'\n"
                      "    UNION ALL SELECT rowid, bm25(passages_fts) FROM perso.passages_fts WHERE passages_fts MATCH '" +
                      expression + "'\n) ORDER BY rang LIMIT 15;\n";
    // The quotes around FIN stop the shell from expanding anything inside the SQL it is fed.
    const auto sortie = test::lancer(std::string(test::shell_sqlcipher) + " -batch " +
                                     test::guillemets((donnees() / "index/pelmun.sqlite").string()) + " <<'FIN'\n" +
                                     sql + "FIN\n");
    std::string attendu;
    for (auto id : ids) attendu += std::to_string(id) + "\n";
    EXPECT_EQ(sortie.texte, attendu);
    // The identifier 2^40, or 1099511627776, belongs to the personal base. Without it in the list,
    // the two orders could agree while the second base contributed nothing.
    EXPECT_NE(std::find(ids.begin(), ids.end(), std::int64_t{1} << 40), ids.end()) << "a personal passage";
}

TEST_F(ProductionReponse, AStreamedAnswerPastTheOverallLimitFailsSayingSo) {
    bibliotheque_type();
    // 40 pieces at 50 ms make about 2 seconds of writing, well past the 400 ms limit set below.
    // The 2-second bound at the end then shows that the answer was cut rather than read to its
    // end.
    faux.scenario({{"discussion", {{"nombre", 40}, {"delai_ms", 50}}}});
    demarrer(Palier::minimal, false);
    moteur_->duree_max_reponse = std::chrono::milliseconds(400);
    const auto debut = std::chrono::steady_clock::now();
    const std::string erreur = test::message_erreur([&] { (void)repondre("Comment rendre l'eau potable ?"); });
    EXPECT_NE(erreur.find("réponse interrompue au bout de 400 ms : le modèle n'a pas fini d'écrire à temps"),
              std::string::npos)
        << erreur;
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(2));
}

TEST_F(ProductionReponse, AServerKilledMidAnswerIsToldInTheUsersLanguage) {
    bibliotheque_type();
    faux.scenario({{"discussion", {{"nombre", 40}, {"delai_ms", 50}}}});
    demarrer(Palier::minimal, false);
    // Read before the thread starts, so that the thread holds a plain number and does not touch
    // the engine while the answer is being produced. The kill at 300 ms falls inside the 2 seconds
    // of streaming.
    const pid_t pid = moteur_->serveur_discussion->pid();
    std::thread tueur([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, SIGKILL);
    });
    std::optional<Erreur> erreur;
    try {
        (void)repondre("Comment rendre l'eau potable ?");
    } catch (const Erreur& e) {
        erreur = e;
    }
    // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable would end the whole program.
    tueur.join();
    ASSERT_TRUE(erreur);
    const std::string journal = faux.journal("d.log").string();
    // The same caught error gives both texts, so the language is chosen when the error is shown,
    // not when it is thrown.
    EXPECT_EQ(erreur->texte(Langue::francais), "llama-server s'est arrêté (signal: 9), voir " + journal);
    EXPECT_EQ(erreur->texte(Langue::anglais), "llama-server stopped (signal: 9), see " + journal);
}

TEST_F(ProductionReponse, AnEmptyGenerationIsTheNoSourceReply) {
    bibliotheque_type();
    // The pieces are not empty but hold only white space, which counts as no answer. The reply is
    // then the sentence used when nothing was found, with no passages; the count of one request
    // tells this case from a search without results.
    faux.scenario({{"discussion", {{"morceaux", json::array({" ", "\n"})}}}});
    demarrer(Palier::minimal, false);
    const Reponse r = repondre("Comment rendre l'eau potable ?");
    EXPECT_EQ(r.texte, "Je n'ai pas de source pour répondre à cette question.");
    EXPECT_TRUE(r.refus);
    EXPECT_TRUE(r.passages.empty());
    EXPECT_EQ(redactions().size(), 1u) << "the model was asked";
}

// A long excerpt of the guide about water, its own words numbered `n`.
std::string extrait_long(int n) {
    std::string t = "Rendre l eau potable, fiche " + std::to_string(n) + " :";
    // Stops at the first whole word that reaches 1600 bytes. Words such as "geste3x17" occur in
    // one excerpt only, while the opening words shared with the question let all of them match.
    for (int i = 0; t.size() < 1600; ++i) t += " geste" + std::to_string(n) + "x" + std::to_string(i);
    return t;
}

std::vector<std::int64_t> ids(const std::vector<Passage>& passages) {
    std::vector<std::int64_t> r;
    for (const auto& p : passages) r.push_back(p.id);
    return r;
}

TEST_F(ProductionReponse, APromptPastTheChatContextKeepsTheBestExcerptsThatFitAndRoomForTheAnswer) {
    // Filled completely before the next loop takes c_str(): growing the vector later could move
    // the strings and leave the pointers in the lines dangling.
    std::vector<std::string> textes;
    for (int n = 1; n <= 6; ++n) textes.push_back(extrait_long(n));
    std::vector<Ligne> lignes;
    for (int n = 1; n <= 6; ++n) lignes.push_back({n, "guide", textes[n - 1].c_str()});
    bibliotheque(lignes);
    const std::string question = "Comment rendre l eau potable ?";
    // Room for everything: the tier's four excerpts, in rank order.
    demarrer(Palier::leger, false, 100000);
    const Reponse tout = repondre(question);
    ASSERT_EQ(tout.passages.size(), 4u);
    EXPECT_TRUE(corps("/tokenize").empty()) << "a prompt shorter in bytes than the room is not counted";

    // A context holding the two best excerpts and the answer's 450 tokens, not a third.
    const std::string systeme(invite_systeme(Territoire::france));
    const std::vector<Passage> deux(tout.passages.begin(), tout.passages.begin() + 2);
    // The context is exactly the sum of the answer's 450 tokens, the chat template, the system
    // prompt and the message with two excerpts. The fit must therefore include equality, and a
    // third excerpt of 1600 bytes cannot enter.
    const std::size_t contexte = 450 + jetons_gabarit + jetons_du_faux(systeme) +
                                 jetons_du_faux(message_de_question(question, deux, Territoire::france, std::nullopt));
    demarrer(Palier::leger, false, static_cast<std::uint32_t>(contexte));
    fs::remove(faux.dossier / "record.jsonl");
    const Reponse r = repondre(question);
    EXPECT_EQ(ids(r.passages), ids(deux));
    EXPECT_FALSE(r.refus);
    EXPECT_EQ(r.texte, "Bonjour !");
    ASSERT_EQ(redactions().size(), 1u);
    const std::string envoye = redactions()[0]["messages"][1]["content"];
    EXPECT_EQ(envoye, message_de_question(question, deux, Territoire::france, std::nullopt));
    EXPECT_LE(test::jetons_invite_du_faux(systeme, envoye) + 450, contexte) << "the answer keeps its tokens";
    // Here the prompt's bytes exceed the room, so its tokens really are counted by the server,
    // unlike in the first run.
    EXPECT_FALSE(corps("/tokenize").empty());
}

TEST_F(ProductionReponse, TheSheetIsWrittenShorterAndWhatCannotFitGetsItsSentence) {
    bibliotheque({});
    // The lines that fit under the budget, then how many did not.
    std::vector<std::size_t> budgets;
    FicheFoyer fiche{passage(-1, "foyer", "Votre foyer, données saisies dans Tarvik", "fr", ""), false};
    fiche.budget = 2000;
    // Keeps a reference to the list of budgets, which must outlive the sheet and its copies. The
    // engine calls this function again with a smaller budget when the prompt does not fit.
    fiche.rediger = [&budgets](std::size_t budget) {
        budgets.push_back(budget);
        std::string texte;
        int i = 1;
        // The line is appended in the loop's increment, so a break leaves out the line just built
        // and i is the first one omitted. Stopping at i = 21 means 20 lines written and 61 - 21 =
        // 40 announced as left over.
        for (std::string l; i <= 60; ++i, texte += l + "\n") {
            l = "- Conserve de haricots " + std::to_string(i) + " : 4 boîtes, cave, étagère " + std::to_string(i) + ".";
            if (texte.size() + l.size() >= budget) break;
        }
        return texte + "(… " + std::to_string(61 - i) + " lignes de plus, à voir dans Tarvik.)";
    };
    fiche.passage.texte = fiche.rediger(2000);
    FicheFoyer courte = fiche;
    courte.budget = 1000;
    courte.passage.texte = fiche.rediger(1000);
    // Makes sure the two versions differ enough that the context sized for the short one cannot
    // hold the long one.
    ASSERT_GT(fiche.passage.texte.size(), courte.passage.texte.size() + 800);

    const std::string question = "Où sont mes conserves ?";
    const std::string systeme(invite_systeme(Territoire::france));
    const std::size_t place_courte =
        jetons_du_faux(systeme) + jetons_du_faux(message_de_question(question, {courte.passage}, Territoire::france, courte));
    demarrer(Palier::leger, false, static_cast<std::uint32_t>(450 + jetons_gabarit + place_courte));
    const Reponse r = repondre(question, Territoire::france, fiche);
    ASSERT_EQ(r.passages.size(), 1u);
    EXPECT_EQ(budgets.back(), 1000u) << "half the tier's budget";
    EXPECT_EQ(r.passages[0].texte, courte.passage.texte);
    EXPECT_NE(r.passages[0].texte.find(" lignes de plus, à voir dans Tarvik.)"), std::string::npos);
    EXPECT_FALSE(r.refus);

    // Not even the sheet at its smallest: the model is not asked, the excerpts stay.
    demarrer(Palier::leger, false, static_cast<std::uint32_t>(450 + jetons_gabarit + jetons_du_faux(systeme) + 60));
    fs::remove(faux.dossier / "record.jsonl");
    budgets.clear();
    const Reponse trop = repondre(question, Territoire::france, fiche);
    // 2000 is halved to 1000, then to 500; the next half, 250, is raised to the floor of 300, and
    // after that the engine gives up. The list was cleared first, so it holds only this question's
    // attempts.
    EXPECT_EQ(budgets, (std::vector<std::size_t>{1000, 500, 300})) << "halved, down to 300 bytes";
    EXPECT_EQ(trop.texte,
              "Je ne peux pas répondre : la question et ses extraits sont trop longs pour le modèle de langue de cet "
              "appareil. Lisez les extraits trouvés, ou posez une question plus courte.");
    EXPECT_TRUE(trop.refus);
    ASSERT_EQ(trop.passages.size(), 1u);
    // The user is told to read the excerpts, so the sheet comes back with its original text and
    // not the last shortened one.
    EXPECT_EQ(trop.passages[0].texte, fiche.passage.texte);
    EXPECT_TRUE(redactions().empty());
    EXPECT_EQ(reponse_trop_longue(Territoire::royaume_uni),
              "I can't answer: the question and its excerpts are too long for this device's language model. Read "
              "the excerpts found, or ask a shorter question.");
}

}  // namespace
}  // namespace tarvik::assistant
