// Against the real llama-server (scripts/llama-server builds it) and tiny
// random-weight models (scripts/modeles-llama-essai writes them). Outside CI
// the tests skip, saying why, when the build is absent; in CI they fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>

#include "moteur/assistant/client_llama.h"
#include "moteur/assistant/preparation_question.h"
#include "moteur/assistant/production_reponse.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "tests/moteur/assistant/faux_llama.h"
#include "tests/kit/chemins.h"

namespace tarvik::assistant {
namespace {

using nlohmann::json;

using test::dossier_llama;

class LlamaReel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path programme = dossier_llama() / "bin/llama-server";
        if (!fs::exists(programme)) {
            absent_ = "no llama-server build at " + programme.string() + " (run scripts/llama-server)";
            return;
        }
        dossier_ = new test::DossierTemporaire();
        const std::string ecrire = tarvik::test::programme_python() + " " + tarvik::test::dossier_scripts() +
                                   "/modeles-llama-essai " + (dossier_llama() / "source").string() + " " +
                                   (dossier_->chemin() / "modeles").string() + " 2>&1";
        const std::string sortie = test::sortie_commande(ecrire);
        if (!fs::exists(dossier_->chemin() / "modeles/reclassement.gguf")) {
            absent_ = "the tiny models could not be written: " + sortie;
            return;
        }
        programme_ = new test::VariableTemporaire("PELMUN_LLAMA_SERVER", programme.string());
        // The assistant's options at its lower tiers.
        OptionsServeur options;
        options.contexte_vecteurs = 2048;
        options.contexte_discussion = 2048;
        options.sans_lm = true;
        const auto journaux = dossier_->chemin() / "index/journaux";
        const auto modeles = dossier_->chemin() / "modeles";
        vecteurs_ = new ServeurLlama(lancer_llama_server(modeles / "vecteurs.gguf", test::port_libre(),
                                                         ModeServeur::Vecteurs, options, journaux / "app-vecteurs.log"));
        reclassement_ = new ServeurLlama(lancer_llama_server(modeles / "reclassement.gguf", test::port_libre(),
                                                             ModeServeur::Reclassement, options,
                                                             journaux / "app-reclassement.log"));
        discussion_ = new ServeurLlama(lancer_llama_server(modeles / "discussion.gguf", test::port_libre(),
                                                           ModeServeur::Discussion, options,
                                                           journaux / "app-discussion.log"));
    }
    static void TearDownTestSuite() {
        delete vecteurs_;
        delete reclassement_;
        delete discussion_;
        delete programme_;
        delete dossier_;
    }
    void SetUp() override {
        if (absent_.empty()) return;
        if (std::getenv("CI")) FAIL() << absent_;
        GTEST_SKIP() << absent_;
    }

    static std::string absent_;
    static test::DossierTemporaire* dossier_;
    static test::VariableTemporaire* programme_;
    static ServeurLlama* vecteurs_;
    static ServeurLlama* reclassement_;
    static ServeurLlama* discussion_;
};
std::string LlamaReel::absent_;
test::DossierTemporaire* LlamaReel::dossier_ = nullptr;
test::VariableTemporaire* LlamaReel::programme_ = nullptr;
ServeurLlama* LlamaReel::vecteurs_ = nullptr;
ServeurLlama* LlamaReel::reclassement_ = nullptr;
ServeurLlama* LlamaReel::discussion_ = nullptr;

const std::vector<MessageDiscussion> messages{{"system", "Answer briefly."}, {"user", "How much water per day?"}};

TEST_F(LlamaReel, LesTroisModesRepondentALaSante) {
    for (const ServeurLlama* s : {vecteurs_, reclassement_, discussion_}) {
        EXPECT_EQ(statut_get(s->url() + "/health", std::chrono::seconds(2)), 200L) << s->url();
        EXPECT_TRUE(ecoute_tenue_par(s->pid(), static_cast<std::uint16_t>(std::stoi(s->url().substr(17)))));
    }
}

TEST_F(LlamaReel, LeFluxLuJusquALaFinCommeCurlLeLit) {
    json corps = corps_discussion(messages, 16, true);
    corps["temperature"] = 0;
    std::size_t pieces = 0;
    const auto requete = requete_llama(*discussion_, "/v1/chat/completions");
    const std::string notre = lire_flux_discussion(requete, corps, [&](const std::string&) { ++pieces; });
    EXPECT_GT(pieces, 0u);

    const fs::path fichier = dossier_->chemin() / "corps.json";
    std::ofstream(fichier) << corps.dump();
    const std::string brut = test::sortie_commande("curl -sS -N --http1.1 -H 'Authorization: Bearer " + discussion_->cle() +
                                       "' -H 'Content-Type: application/json' --data-binary @" + fichier.string() +
                                       " " + requete.url);
    EXPECT_NE(brut.find("\"finish_reason\":\"length\""), std::string::npos) << brut.substr(0, 400);
    EXPECT_NE(brut.find("data: [DONE]"), std::string::npos);
    // jq, not our reader, joins curl's content pieces.
    std::ofstream(dossier_->chemin() / "flux.txt") << brut;
    const std::string selon_jq =
        test::sortie_commande("sed -n 's/^data: //p' " + (dossier_->chemin() / "flux.txt").string() +
                  " | grep -v '^\\[DONE\\]' | jq -j '.choices[0].delta.content // empty'");
    EXPECT_EQ(notre, rogner_blancs(selon_jq));
}

TEST_F(LlamaReel, VecteursDansLOrdreALaDimensionDuModele) {
    const std::vector<std::string> textes{"boil water", "spare batteries", "first aid kit"};
    const auto v = vecteurs_textes(*vecteurs_, textes);
    ASSERT_EQ(v.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(v[i].size(), 64u);
        float s = 0;
        for (float x : v[i]) s += x * x;
        EXPECT_NEAR(s, 1.0f, 1e-4);
        const auto seul = vecteurs_textes(*vecteurs_, {textes[i]});
        for (std::size_t k = 0; k < 64; ++k) EXPECT_NEAR(v[i][k], seul[0][k], 1e-4) << i;
    }
}

TEST_F(LlamaReel, ScoresDeReclassementDeTroisPassages) {
    std::vector<bibliotheque::Passage> passages(3);
    const char* textes[] = {"store four litres of water per person", "keep a radio with spare batteries",
                            "a first aid kit for the car"};
    for (int i = 0; i < 3; ++i) {
        passages[i].titre = "Guide";
        passages[i].texte = textes[i];
        passages[i].langue = "en";
    }
    const auto r = reclasser_passages({"", "how much water to store"}, passages, *reclassement_);
    ASSERT_EQ(r.size(), 3u);
    for (const auto& p : r) EXPECT_TRUE(std::isfinite(p.score) && p.score != std::numeric_limits<float>::lowest());
    // Each passage keeps its own score when the order changes.
    const auto inverse = reclasser_passages({"", "how much water to store"}, {passages[2], passages[1], passages[0]},
                                            *reclassement_);
    EXPECT_NEAR(inverse[0].score, r[2].score, 1e-4);
    EXPECT_NEAR(inverse[2].score, r[0].score, 1e-4);
}

TEST_F(LlamaReel, LesTextesDErreurDuServeurArriventALAppelant) {
    ServeurLlama autre_cle(discussion_->url(), "0000", discussion_->journal(), 0);
    EXPECT_EQ(test::message_erreur([&] { discuter(autre_cle, messages); }),
              discussion_->url() + "/v1/chat/completions: status code 401: Invalid API Key");
    // A chat server asked to rerank says why, in its own words.
    std::vector<bibliotheque::Passage> un(1);
    un[0].texte = "water";
    const std::string refus = test::message_erreur([&] { reclasser_passages({"eau", "water"}, un, *discussion_); });
    EXPECT_EQ(refus, discussion_->url() +
                         "/v1/rerank: status code 501: This server does not support reranking. Start it with `--reranking`");
}

TEST_F(LlamaReel, UneInviteTropLongueEstAjusteeAuContexteDuServeur) {
    EXPECT_EQ(compter_jetons(*discussion_, ""), 0u);
    EXPECT_GT(compter_jetons(*discussion_, "Faire bouillir l'eau une minute."), 3u);
    std::vector<bibliotheque::Passage> extraits(6);
    for (std::size_t i = 0; i < extraits.size(); ++i) {
        extraits[i].id = static_cast<std::int64_t>(i + 1);
        extraits[i].titre = "Guide";
        extraits[i].langue = "fr";
        extraits[i].score = 1.0f - 0.1f * static_cast<float>(i);
        for (int k = 0; extraits[i].texte.size() < 1500; ++k)
            extraits[i].texte += "Filtrer puis faire bouillir l'eau, étape " + std::to_string(k) + ". ";
    }
    const std::string question = "Comment rendre l'eau potable ?";
    const std::uint32_t max_tokens = 350;
    const auto systeme = message_systeme(std::string(invite_systeme(foyer::Territoire::france)));
    const auto tout = message_utilisateur(message_de_question(question, extraits, foyer::Territoire::france, std::nullopt));
    EXPECT_NE(test::message_erreur([&] { (void)discuter(*discussion_, {systeme, tout}); })
                  .find("exceeds the available context size (2048 tokens)"),
              std::string::npos);

    const auto invite = ajuster_invite(*discussion_, question, extraits, std::nullopt, foyer::Territoire::france, max_tokens);
    ASSERT_TRUE(invite);
    ASSERT_GE(invite->passages.size(), 1u);
    ASSERT_LT(invite->passages.size(), extraits.size());
    EXPECT_EQ(invite->passages.front().id, 1);
    EXPECT_EQ(invite->passages.back().id, static_cast<std::int64_t>(invite->passages.size()));
    // What the server counts, its template included, leaves the answer its tokens.
    const auto reponse = poster_json(requete_llama(*discussion_, "/v1/chat/completions"),
                                     corps_discussion({systeme, message_utilisateur(invite->message)}, 1, false));
    const std::size_t jetons_invite = json::parse(reponse.corps)["usage"]["prompt_tokens"].get<std::size_t>();
    EXPECT_LE(jetons_invite + max_tokens, discussion_->contexte());
    EXPECT_EQ(discussion_->contexte(), 2048u);
}

TEST_F(LlamaReel, UnArretNeLaissePasDeLlamaServer) {
    OptionsServeur options;
    options.contexte_vecteurs = 2048;
    auto serveur = lancer_llama_server(dossier_->chemin() / "modeles/vecteurs.gguf", test::port_libre(),
                                       ModeServeur::Vecteurs, options, dossier_->chemin() / "index/journaux/app-import.log");
    const pid_t pid = serveur.pid();
    EXPECT_EQ(test::sortie_commande("ps -o comm= -p " + std::to_string(pid)), "llama-server\n");
    arreter_serveur_llama(serveur);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
    EXPECT_FALSE(fs::exists(dossier_->chemin() / "index/journaux/app-import.pid"));
}

}  // namespace
}  // namespace tarvik::assistant
