#include "moteur/assistant/client_llama.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "moteur/commun/erreur.h"
#include "tests/moteur/assistant/faux_llama.h"

namespace tarvik::assistant {
namespace {

using nlohmann::json;
using test::message_erreur;

// One fake for every case: its scenario file is read again at each request.
class ClientLlama : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        faux_ = new test::FauxLlama();
        serveur_ = new ServeurLlama(lancer_llama_server(faux_->modele, test::port_libre(), ModeServeur::Discussion,
                                                        {}, faux_->journal()));
    }
    static void TearDownTestSuite() {
        delete serveur_;
        delete faux_;
    }
    static test::FauxLlama* faux_;
    static ServeurLlama* serveur_;
};
test::FauxLlama* ClientLlama::faux_ = nullptr;
ServeurLlama* ClientLlama::serveur_ = nullptr;

const std::vector<MessageDiscussion> messages{{"system", "Réponds."}, {"user", "Quoi ?"}};

std::string trame(const json& contenu) {
    return "data: " + json{{"choices", json::array({{{"index", 0}, {"delta", {{"content", contenu}}}}})}}.dump();
}


TEST_F(ClientLlama, DiscussionEnFlux) {
    struct Cas {
        const char* nom;
        json discussion;
        std::vector<std::string> au_fil;
        std::string resultat;  // or the error's start, after "!"
    };
    const std::string url = serveur_->url() + "/v1/chat/completions";
    const Cas cas[] = {
        {"pieces", {{"morceaux", {"Bon", "jour", " !"}}}, {"Bon", "Bonjour", "Bonjour !"}, "Bonjour !"},
        {"reasoning then answer",
         {{"morceaux", {"<think>", "je pèse", "</think>", " Oui"}}},
         {"<think>", "<think>je pèse", "", " Oui"},
         "Oui"},
        {"marker split", {{"morceaux", {"<think>a</thi", "nk>b"}}}, {"<think>a</thi", "b"}, "b"},
        {"two markers", {{"morceaux", {"x</think>y</think>z"}}}, {"y</think>z"}, "y</think>z"},
        {"no [DONE]", {{"morceaux", {"fin"}}, {"sans_done", true}}, {"fin"}, "fin"},
        {"[DONE] without a space ends",
         {{"lignes", {trame("a"), "", "data:[DONE]", trame("b")}}},
         {"a"},
         "a"},
        {"comments, other fields, CRLF",
         {{"lignes", {": ping", "event: message", "id: 7", "retry: 10", "datum: x", trame("a") + "\r", "\r",
                      "data:" + trame("b").substr(5), "data: [DONE] "}}},
         {"a", "ab"},
         "ab"},
        {"chunks without content", {{"lignes", {"data: {}", R"(data: {"choices":[]})", trame(nullptr), trame(3), trame("x")}}},
         {"x"}, "x"},
        {"empty stream", {{"lignes", {"data: [DONE]"}}}, {}, ""},
        {"bad chunk", {{"lignes", {trame("a"), "data: {pas du json"}}}, {"a"}, "!morceau de discussion illisible: "},
        {"status 500",
         {{"statut", 500}, {"message", "plus de mémoire"}},
         {},
         "!" + url + ": status code 500: plus de mémoire"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        faux_->scenario({{"discussion", c.discussion}});
        std::vector<std::string> vus;
        std::string obtenu;
        try {
            obtenu = discuter_en_flux(*serveur_, messages, 300, [&](const std::string& v) { vus.push_back(v); });
        } catch (const Erreur& e) {
            obtenu = std::string("!") + e.what();
        }
        if (c.resultat.starts_with("!")) EXPECT_TRUE(obtenu.starts_with(c.resultat)) << obtenu;
        else EXPECT_EQ(obtenu, c.resultat);
        EXPECT_EQ(vus, c.au_fil);
    }
}

// A server that never stops writing is cut off with a sentence, at a bound
// in bytes, whatever time it takes.
TEST_F(ClientLlama, UneReponseSansFinEstCoupeeAvecUnePhrase) {
    const std::string url = serveur_->url();
    faux_->scenario({{"discussion", {{"sans_fin", "ligne"}}}});
    std::size_t pieces = 0;
    const auto compter = [&](const std::string&) { ++pieces; };
    EXPECT_EQ(message_erreur([&] { discuter_en_flux(*serveur_, messages, 300, compter); }),
              "flux de discussion illisible : ligne de plus de 1048576 octets");
    EXPECT_EQ(pieces, 0u);
    faux_->scenario({{"discussion", {{"sans_fin", "trames"}}}});
    EXPECT_EQ(message_erreur([&] { discuter_en_flux(*serveur_, messages, 300, compter); }),
              "réponse du modèle interrompue : plus de " + std::to_string(taille_max_flux) + " octets");
    EXPECT_GT(pieces, 100000u);
    faux_->scenario({{"vecteurs", {{"sans_fin", true}}}});
    const std::vector<std::string> deux{"a", "b"};
    const std::size_t borne = taille_max_reponse_llama + 2 * dimension_max_vecteurs * largeur_max_nombre;
    EXPECT_EQ(message_erreur([&] { vecteurs_textes(*serveur_, deux); }),
              "réponse du modèle interrompue : plus de " + std::to_string(borne) + " octets");
    EXPECT_LE(borne, 64u << 20);
    // An ordinary answer at full dimension fits.
    faux_->scenario({{"vecteurs", {{"dimension", dimension_max_vecteurs}}}});
    EXPECT_EQ(vecteurs_textes(*serveur_, deux)[1].size(), dimension_max_vecteurs);
}

// A line fed a byte at a time is searched once: this takes seconds if each
// byte searches the whole line again.
TEST(LecteurFlux, UneLongueLigneNEstPasRelueAChaqueMorceau) {
    std::string vu;
    LecteurFlux lecteur([&](const std::string& v) { vu = v; });
    const std::string ligne = trame(std::string(900000, 'a')) + "\n";
    const auto debut = std::chrono::steady_clock::now();
    for (char c : ligne) lecteur.recevoir(std::string_view(&c, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(2));
    EXPECT_EQ(vu.size(), 900000u);
    // A marker split across pieces still hides the reasoning.
    lecteur.recevoir(trame("x</th") + "\n" + trame("ink>vu") + "\n" + trame(" ici") + "\n");
    EXPECT_EQ(vu, "vu ici");
}

TEST(LecteurFlux, UneLigneQuiNEstPasDeLUtf8EstUneErreur) {
    LecteurFlux lecteur(nullptr);
    EXPECT_TRUE(lecteur.recevoir(trame("a") + "\n"));
    EXPECT_EQ(message_erreur([&] { lecteur.recevoir("data: \xff\n"); }), "flux de discussion illisible : texte non UTF-8");
}

TEST_F(ClientLlama, CorpsEtCleDesRequetes) {
    faux_->scenario({{"discussion", {{"entier", "<think>hm</think>  Oui. "}}}});
    const auto avant = faux_->requetes().size();
    EXPECT_EQ(discuter(*serveur_, messages), "Oui.");
    discuter_en_flux(*serveur_, messages, 300, nullptr);
    const auto r = faux_->requetes();
    ASSERT_EQ(r.size(), avant + 2);
    EXPECT_EQ(r[avant]["autorisation"], "Bearer " + serveur_->cle());
    EXPECT_EQ(r[avant]["corps"],
              R"({"chat_template_kwargs":{"enable_thinking":false},"max_tokens":80,"messages":[{"content":"Réponds.","role":"system"},{"content":"Quoi ?","role":"user"}],"stream":false,"temperature":0.2})");
    EXPECT_EQ(json::parse(r[avant + 1]["corps"].get<std::string>())["max_tokens"], 300);
    EXPECT_EQ(json::parse(r[avant + 1]["corps"].get<std::string>())["stream"], true);

    faux_->scenario({{"discussion", {{"brut", {{"choices", {{{"message", {{"content", 4}}}}}}}}}}});
    EXPECT_EQ(message_erreur([&] { discuter(*serveur_, messages); }), "réponse de discussion inattendue");

    // A wrong key gets the server's refusal; a port nobody holds, one sentence
    // in the user's language (libcurl's English text goes to the log).
    ServeurLlama autre_cle(serveur_->url(), "0123", faux_->journal(), 0);
    EXPECT_EQ(message_erreur([&] { discuter(autre_cle, messages); }),
              serveur_->url() + "/v1/chat/completions: status code 401: Invalid API Key");
    const std::string libre = "http://127.0.0.1:" + std::to_string(test::port_libre());
    ServeurLlama absent(libre, "0123", faux_->journal(), 0);
    try {
        vecteurs_textes(absent, {"a"});
        ADD_FAILURE() << "no server answered";
    } catch (const Erreur& e) {
        EXPECT_TRUE(est_erreur_transport(e));
        EXPECT_EQ(e.texte(Langue::francais), "le serveur du modèle de langue ne répond plus (détail dans le journal)");
        EXPECT_EQ(e.texte(Langue::anglais), "the language model's server is not answering (details in the log)");
    }
}

float norme(const std::vector<float>& v) {
    float s = 0;
    for (float x : v) s += x * x;
    return std::sqrt(s);
}

TEST_F(ClientLlama, Vecteurs) {
    const std::vector<std::string> textes{"eau potable", "pile radio", "Eau, potable !"};
    faux_->scenario(json::object());
    const auto base = vecteurs_textes(*serveur_, textes);
    ASSERT_EQ(base.size(), 3u);
    for (const auto& v : base) {
        EXPECT_EQ(v.size(), 16u);
        EXPECT_NEAR(norme(v), 1.0f, 1e-5);
    }
    EXPECT_EQ(base[0], base[2]);
    EXPECT_NE(base[0], base[1]);
    EXPECT_EQ(json::parse(faux_->requetes().back()["corps"].get<std::string>()),
              (json{{"input", textes}, {"model", "pelmun"}}));

    faux_->scenario({{"vecteurs", {{"inverse", true}}}});
    EXPECT_EQ(vecteurs_textes(*serveur_, textes), base);
    faux_->scenario({{"vecteurs", {{"omis", {1}}}}});
    const auto omis = vecteurs_textes(*serveur_, textes);
    EXPECT_EQ(omis[0], base[0]);
    EXPECT_TRUE(omis[1].empty());
    faux_->scenario({{"vecteurs", {{"index", {{"1", 0}}}}}});  // repeated index: the later item wins
    const auto repete = vecteurs_textes(*serveur_, textes);
    EXPECT_EQ(repete[0], base[1]);
    EXPECT_TRUE(repete[1].empty());

    // An item naming no text of ours never lands on another's vector.
    for (const json& index : {json(-1), json(3), json("absent"), json("1"), json(1.5)}) {
        SCOPED_TRACE(index.dump());
        faux_->scenario({{"vecteurs", {{"index", {{"2", index}}}}}});
        EXPECT_EQ(message_erreur([&] { vecteurs_textes(*serveur_, textes); }), "réponse d'embeddings inattendue");
    }
    EXPECT_EQ(message_erreur([&] { lire_vecteurs(R"({"data":{}})", 1); }), "réponse d'embeddings inattendue");
    EXPECT_EQ(message_erreur([&] { lire_vecteurs(R"({"data":[{"index":0}]})", 1); }), "vecteur manquant");
    EXPECT_EQ(lire_vecteurs(R"({"data":[{"index":0,"embedding":[3,"x",4.0]}]})", 1),
              (std::vector<std::vector<float>>{{0.6f, 0.0f, 0.8f}}));
    EXPECT_EQ(lire_vecteurs(R"({"data":[{"index":0,"embedding":[0,0]}]})", 1),
              (std::vector<std::vector<float>>{{0.0f, 0.0f}}));
}

bibliotheque::Passage passage(std::string titre, std::string texte, std::string langue) {
    bibliotheque::Passage p;
    p.titre = std::move(titre);
    p.texte = std::move(texte);
    p.langue = std::move(langue);
    return p;
}

TEST_F(ClientLlama, Reclassement) {
    const std::vector<bibliotheque::Passage> passages{
        passage("Eau", "stocker de l'eau potable", "fr"), passage("Water", "store drinking water", "en"),
        passage("Radio", "une radio à piles", ""), passage("Batteries", "spare batteries", "en")};
    const std::pair<std::string, std::string> questions{"eau potable", "drinking water batteries"};
    faux_->scenario(json::object());
    auto avant = faux_->requetes().size();
    auto r = reclasser_passages(questions, passages, *serveur_);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].titre, "Eau");
    EXPECT_EQ(r[1].titre, "Radio");
    EXPECT_EQ(r[2].titre, "Water");
    EXPECT_EQ(r[3].titre, "Batteries");
    EXPECT_EQ(r[0].score, 3.0f);
    EXPECT_EQ(r[1].score, 0.0f);
    EXPECT_EQ(r[2].score, 3.0f);
    EXPECT_EQ(r[3].score, 2.0f);
    auto req = faux_->requetes();
    ASSERT_EQ(req.size(), avant + 2);
    EXPECT_EQ(req[avant]["corps"],
              R"({"documents":["Eau\nstocker de l'eau potable","Radio\nune radio à piles"],"model":"pelmun","query":"eau potable"})");

    faux_->scenario({{"reclassement", {{"omis", {0}}, {"nuls", {1}}}}});
    avant = faux_->requetes().size();
    r = reclasser_passages(questions, {passages[1], passages[3]}, *serveur_);
    ASSERT_EQ(faux_->requetes().size(), avant + 1) << "only English passages: one request";
    EXPECT_EQ(json::parse(faux_->requetes().back()["corps"].get<std::string>())["query"], questions.second);
    EXPECT_EQ(r[0].score, std::numeric_limits<float>::lowest());
    EXPECT_EQ(r[1].score, -std::numeric_limits<float>::infinity());

    faux_->scenario({{"reclassement", {{"sans_results", true}}}});
    EXPECT_EQ(message_erreur([&] { reclasser_passages(questions, passages, *serveur_); }),
              "réponse de reclassement inattendue");
    EXPECT_EQ(message_erreur([&] { lire_scores(R"({"results":[{"relevance_score":1}]})", 1); }), "index manquant");
    EXPECT_EQ(lire_scores(R"({"results":[{"index":5,"relevance_score":1},{"index":-1},{"index":0,"relevance_score":2},{"index":0,"relevance_score":0.5}]})", 1),
              std::vector<float>{0.5f});
}

// What curl, which nobody here wrote, reads from the fake.
std::string curl(const std::string& arguments) {
    return test::sortie_commande("curl -sS -N -i --http1.1 " + arguments);
}

TEST_F(ClientLlama, FormatDuFluxLuParCurl) {
    faux_->scenario({{"discussion", {{"morceaux", {"a", "b"}}}}});
    const std::string corps = "'" + corps_discussion(messages, 20, true).dump() + "'";
    const std::string url = serveur_->url() + "/v1/chat/completions";
    const std::string reponse =
        curl("-H 'Authorization: Bearer " + serveur_->cle() + "' -H 'Content-Type: application/json' -d " + corps + " " + url);
    const auto fin_entetes = reponse.find("\r\n\r\n");
    ASSERT_NE(fin_entetes, std::string::npos) << reponse;
    const std::string entetes = reponse.substr(0, fin_entetes);
    EXPECT_TRUE(entetes.starts_with("HTTP/1.1 200")) << entetes;
    EXPECT_NE(entetes.find("Transfer-Encoding: chunked"), std::string::npos) << entetes;
    EXPECT_NE(entetes.find("Content-Type: text/event-stream"), std::string::npos) << entetes;
    EXPECT_EQ(reponse.substr(fin_entetes + 4),
              "data: {\"choices\":[{\"delta\":{\"content\":null,\"role\":\"assistant\"},\"index\":0}]}\n\n"
              "data: {\"choices\":[{\"delta\":{\"content\":\"a\"},\"index\":0}]}\n\n"
              "data: {\"choices\":[{\"delta\":{\"content\":\"b\"},\"index\":0}]}\n\n"
              "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\",\"index\":0}]}\n\n"
              "data: [DONE]\n\n");
    EXPECT_TRUE(curl("-H 'Content-Type: application/json' -d " + corps + " " + url).starts_with("HTTP/1.1 401"));
}

TEST(ContexteEmplacements, LePlusPetitDesEmplacementsOuUnRefus) {
    EXPECT_EQ(lire_contexte_emplacements(R"([{"id":0,"n_ctx":512},{"id":1,"n_ctx":384}])"), 384u);
    EXPECT_EQ(lire_contexte_emplacements("[]"), std::nullopt);
    for (const char* corps : {R"({"n_ctx":512})", R"([{"id":0}])", R"([{"n_ctx":0}])", R"([{"n_ctx":-5}])",
                              R"([{"n_ctx":"512"}])", "[512]"})
        EXPECT_EQ(test::message_erreur([&] { (void)lire_contexte_emplacements(corps); }), "réponse des emplacements inattendue")
            << corps;
}

}  // namespace
}  // namespace tarvik::assistant
