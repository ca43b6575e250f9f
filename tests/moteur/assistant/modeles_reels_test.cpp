// The prompts fitted to a real model's context: SmolLM2's chat template and
// tokenizer, counted by its own server, on the minimal tier's context.
#include <gtest/gtest.h>

#include "moteur/assistant/client_llama.h"
#include "moteur/assistant/preparation_question.h"
#include "moteur/assistant/production_reponse.h"
#include "moteur/assistant/reponse.h"
#include "tests/moteur/assistant/modeles_reels.h"

namespace tarvik::assistant {
namespace {

using nlohmann::json;

class ModelesReels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test::modeles_reels_absents().empty()) return;
        dossier_ = new test::DossierTemporaire();
        programme_ = new test::VariableTemporaire("PELMUN_LLAMA_SERVER", (test::dossier_llama() / "bin/llama-server").string());
        discussion_ = new ServeurLlama(lancer_llama_server(test::modele_discussion_reel(), test::port_libre(),
                                                           ModeServeur::Discussion, test::options_reelles(contexte),
                                                           dossier_->chemin() / "app-discussion.log"));
    }
    static void TearDownTestSuite() {
        delete discussion_;
        delete programme_;
        delete dossier_;
        discussion_ = nullptr;
    }
    void SetUp() override { SAUTER_SANS_MODELES_REELS(); }

    // What the server counts of the prompt, its template included, without
    // evaluating it: a completion of one token would run the whole prompt.
    static std::size_t jetons_invite(const std::vector<MessageDiscussion>& messages) {
        const auto gabarit = poster_json(requete_llama(*discussion_, "/apply-template"), corps_discussion(messages, 1, false));
        const json corps{{"content", json::parse(gabarit.corps)["prompt"]}, {"add_special", true}};
        return lire_nombre_jetons(poster_json(requete_llama(*discussion_, "/tokenize"), corps).corps);
    }


    static constexpr std::uint32_t contexte = 3072;  // the minimal tier's
    static test::DossierTemporaire* dossier_;
    static test::VariableTemporaire* programme_;
    static ServeurLlama* discussion_;
};
test::DossierTemporaire* ModelesReels::dossier_ = nullptr;
test::VariableTemporaire* ModelesReels::programme_ = nullptr;
ServeurLlama* ModelesReels::discussion_ = nullptr;

std::string repete(std::string_view phrase, std::size_t octets) {
    std::string s;
    for (int k = 0; s.size() < octets; ++k) s += std::string(phrase) + " (" + std::to_string(k) + ") ";
    return s;
}

TEST_F(ModelesReels, UneLongueFicheEtVingtExtraitsTiennentAuContexte) {
    std::vector<bibliotheque::Passage> extraits(20);
    for (std::size_t i = 0; i < extraits.size(); ++i) {
        extraits[i].id = static_cast<std::int64_t>(i + 1);
        extraits[i].titre = "Guide de l'eau";
        extraits[i].langue = "fr";
        extraits[i].score = 1.0f - 0.01f * static_cast<float>(i);
        extraits[i].texte = repete("Filtrer l'eau trouble sur un linge propre, puis la faire bouillir une minute", 1200);
    }
    // The sheet is written again under each budget it is given, as the real one is.
    FicheFoyer fiche;
    fiche.rediger = [](std::size_t budget) {
        return repete("Cuisine : 12 bouteilles d'eau de 1,5 L sous l'évier, jerrican de 20 L au cellier.", budget)
            .substr(0, budget);
    };
    fiche.budget = 3600;
    fiche.passage.id = -1;
    fiche.passage.document_id = "foyer";
    fiche.passage.langue = "fr";
    fiche.passage.texte = fiche.rediger(fiche.budget);
    const std::string question = "Comment rendre potable l'eau du jerrican ?";
    const std::uint32_t max_tokens = 350;
    const auto systeme = message_systeme(std::string(invite_systeme(foyer::Territoire::france)));

    std::vector<bibliotheque::Passage> tout = extraits;
    tout.push_back(fiche.passage);
    const auto sans_ajustement = message_utilisateur(message_de_question(question, tout, foyer::Territoire::france, fiche));
    // The server's own refusal, before it evaluates anything.
    EXPECT_NE(test::message_erreur([&] {
                  (void)poster_json(requete_llama(*discussion_, "/v1/chat/completions"),
                                    corps_discussion({systeme, sans_ajustement}, 1, false));
              })
                  .find("exceeds the available context size (3072 tokens)"),
              std::string::npos);

    const auto invite = ajuster_invite(*discussion_, question, extraits, fiche, foyer::Territoire::france, max_tokens);
    ASSERT_TRUE(invite);
    ASSERT_GE(invite->passages.size(), 2u);
    EXPECT_LT(invite->passages.size(), extraits.size());
    EXPECT_EQ(invite->passages.front().id, 1) << "the best excerpt stays";
    EXPECT_EQ(invite->passages.back().document_id, "foyer") << "the sheet stays, last";
    EXPECT_LE(jetons_invite({systeme, message_utilisateur(invite->message)}) + max_tokens, contexte);

    // A question that leaves room for nothing: the caller gets no prompt, not the server's error.
    EXPECT_FALSE(ajuster_invite(*discussion_, repete("Comment filtrer l'eau ?", 9000), extraits, fiche,
                                foyer::Territoire::france, max_tokens));
}

TEST_F(ModelesReels, UneReecritureSansPlaceNestPasDemandee) {
    const auto courte = reformuler_question(*discussion_, "How do we make water from the rain barrel safe to drink?");
    ASSERT_TRUE(courte.reecriture);
    EXPECT_FALSE(courte.reecriture->empty());
    const std::string longue = repete("How do we make water from the rain barrel safe to drink", 14000);
    Reformulation r;
    EXPECT_NO_THROW(r = reformuler_question(*discussion_, longue));
    EXPECT_FALSE(r.reecriture);
    EXPECT_FALSE(r.traduction);
    const std::vector<MessageDiscussion> messages{message_systeme("Rewrite the question."), message_utilisateur(longue)};
    EXPECT_FALSE(tient_dans_contexte(*discussion_, messages, jetons_discuter));
    EXPECT_TRUE(tient_dans_contexte(*discussion_, {message_systeme("Rewrite."), message_utilisateur("Rain water?")},
                                    jetons_discuter));
}

}  // namespace
}  // namespace tarvik::assistant
