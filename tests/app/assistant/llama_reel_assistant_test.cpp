// One French and one English question the whole way on the real
// llama-server (scripts/llama-server builds it) with tiny random-weight
// models (scripts/modeles-llama-essai): start on the fixed ports,
// retrieval, streamed answer, checks, stop. Whatever the models write, the
// record must follow the rules for that text. Outside CI the test skips,
// saying why, when the build is absent; in CI it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/assistant/arret_serveurs.h"
#include "app/assistant/traitement_question.h"
#include "moteur/assistant/client_llama.h"
#include "moteur/assistant/verifications_reponse.h"
#include "tests/kit/bibliotheque.h"
#include "tests/moteur/assistant/faux_llama.h"
#include "tests/kit/chemins.h"

namespace tarvik::app {
namespace {

namespace as = assistant;

// Generates tiny models, copies them under the file names the assistant looks up, and embeds four
// passages through a short-lived embeddings server to fill the library's index. Both questions
// then go through traiter_question on one EtatAssistant, so the second can find the engine the
// first left running. The checks compare fields of the record with each other rather than with
// expected wording. Process ids are collected along the way because the final check needs them
// after the engine has been stopped.
TEST(PortsFixesLlamaReel, AFrenchAndAnEnglishQuestionGoTheWholeWay) {
    const fs::path programme = tarvik::test::dossier_llama() / "bin/llama-server";
    if (!fs::exists(programme)) {
        const std::string absent = "no llama-server build at " + programme.string() + " (run scripts/llama-server)";
        if (std::getenv("CI")) FAIL() << absent;
        GTEST_SKIP() << absent;
    }
    tarvik::test::DossierTemporaire dossier;
    const fs::path donnees = dossier.chemin();
    const fs::path script = fs::path(tarvik::test::donnees_test()).parent_path().parent_path() / "scripts/modeles-llama-essai";
    const std::string sortie = tarvik::test::sortie_commande(tarvik::test::programme_python() + " " + script.string() + " " +
                                                             (tarvik::test::dossier_llama() / "source").string() + " " +
                                                             (donnees / "essai").string() + " 2>&1");
    // The script's success is judged by this file being there; its output, with stderr merged in,
    // is shown when it is not.
    ASSERT_TRUE(fs::exists(donnees / "essai/reclassement.gguf")) << sortie;
    fs::create_directories(donnees / "modeles");
    fs::copy_file(donnees / "essai/vecteurs.gguf", donnees / "modeles/bge-m3-Q8_0.gguf");
    fs::copy_file(donnees / "essai/reclassement.gguf", donnees / "modeles/bge-reranker-v2-m3-Q8_0.gguf");
    // The name matters: the record's modele is later expected to be this one without its
    // extension.
    fs::copy_file(donnees / "essai/discussion.gguf", donnees / "modeles/gemma-4-E4B_q4_0-it.gguf");
    tarvik::test::VariableTemporaire serveur{"PELMUN_LLAMA_SERVER", programme.string()};
    // Clears any model forced by the environment, which could change the model the record names.
    tarvik::test::VariableTemporaire sans_modele_force{"PELMUN_MODELE", std::nullopt};

    // The library's vectors come from the same embeddings model.
    const std::vector<std::pair<const char*, const char*>> lignes = {
        {"guide", "Faire bouillir l eau une minute pour la rendre potable."},
        {"guide", "Garder une radio à piles et des piles de rechange."},
        {"manual", "Boil water for one minute to make it safe to drink."},
        {"manual", "Store one gallon of water per person per day."},
    };
    std::vector<std::string> textes;
    for (const auto& l : lignes) textes.emplace_back(l.second);
    std::vector<std::vector<float>> vecteurs;
    {
        // The handle lives only in this block, and the server takes a free port, so it stays apart
        // from the engine the questions start.
        auto v = as::lancer_llama_server(donnees / "modeles/bge-m3-Q8_0.gguf", tarvik::test::port_libre(),
                                         as::ModeServeur::Vecteurs, as::options_palier(as::Palier::complet),
                                         donnees / "index/journaux/app-import.log");
        vecteurs = as::vecteurs_textes(v, textes);
    }
    std::string sql =
        "INSERT INTO documents VALUES ('guide', 'Guide', NULL, NULL, 2021, NULL, 'fr', 'survie', 'oui');\n"
        "INSERT INTO documents VALUES ('manual', 'Field Manual', NULL, NULL, 2019, NULL, 'en', 'survie', 'oui');\n";
    // Texts are pasted into SQL literals without escaping, so a passage in lignes must not contain
    // an apostrophe; hence "l eau". Ids start at 1.
    for (std::size_t i = 0; i < lignes.size(); ++i)
        sql += "INSERT INTO passages VALUES (" + std::to_string(i + 1) + ", '" + lignes[i].first + "', NULL, NULL, '" +
               lignes[i].second + "', " + tarvik::test::blob_sql(vecteurs[i]) + ");\n";
    // The full-text rows reuse the passage ids as rowid, which lets a text match lead back to its
    // passage.
    sql += "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n";
    tarvik::test::creer_index_bibliotheque(donnees, sql);

    // 4 GiB: the minimal tier, its smaller contexts and 350 tokens (random
    // weights seldom stop earlier).
    EtatAssistant etat(donnees, 4ull << 30, nullptr);
    std::vector<pid_t> pids;
    for (const auto& [question, pays] : {std::pair{"Comment rendre l'eau potable ?", foyer::Territoire::france},
                                         std::pair{"How much water should we store?", foyer::Territoire::etats_unis}}) {
        SCOPED_TRACE(question);
        std::vector<std::string> etapes;
        const auto a = traiter_question(etat, question, {pays, std::nullopt, std::nullopt}, false, std::nullopt,
                                        [&](const as::MessageAuFil& m) { etapes.push_back(as::en_json(m)["etape"]); });
        EXPECT_EQ(a.palier, as::Palier::minimal);
        EXPECT_EQ(a.modele, "gemma-4-E4B_q4_0-it");
        ASSERT_GE(etapes.size(), 2u);
        // A question that has to start the engine reports "chargement" first. With "chargement",
        // "recherche", "redaction" the index is 1; when the engine already runs, "recherche" must
        // be at 0.
        EXPECT_EQ(etapes[etapes.size() > 2 && etapes[0] == "chargement" ? 1 : 0], "recherche");
        ASSERT_FALSE(a.passages.empty());
        EXPECT_LE(a.passages.size(), 6u);
        // The record's own rules for whatever text came back.
        EXPECT_EQ(a.bloquee, !a.nombres_non_sources.empty() || !a.doses_non_sourcees.empty());
        if (a.bloquee) {
            EXPECT_EQ(a.texte, "");
            EXPECT_TRUE(a.conversions.empty());
        }
        const auto cites = as::numeros_cites(a.texte, a.passages.size());
        for (const auto& p : a.passages) {
            // Numbers are positions counted from 1: the third passage is at offset 2 and must
            // carry 3. The loop has to bind by reference, since the offset is computed from the
            // element's address.
            EXPECT_EQ(p.numero, static_cast<std::uint64_t>(&p - a.passages.data()) + 1);
            // A blocked record has an empty text, so its citations cannot be worked out again from
            // it.
            if (!a.bloquee) {
                EXPECT_EQ(p.cite, std::find(cites.begin(), cites.end(), p.numero) != cites.end());
            }
            EXPECT_TRUE(p.wikipedia == std::nullopt);
        }
        EXPECT_TRUE(a.ecarts.empty()) << "no excerpt states a dose";
        EXPECT_NE(as::en_json(a).dump(), "");
        {
            // The engine is read under its lock, released at the end of this block; the next
            // question and the final stop need that lock.
            const std::lock_guard verrou(etat.moteur_verrou);
            ASSERT_TRUE(etat.moteur);
            EXPECT_FALSE(etat.moteur->serveur_reclassement) << "no reranking below complet";
            for (const as::ServeurLlama* s : {&etat.moteur->serveur_vecteurs, &*etat.moteur->serveur_discussion})
                pids.push_back(s->pid());
        }
    }
    arreter_serveur_modele(etat);
    ASSERT_FALSE(pids.empty());
    // An entry in /proc lasts until the parent has reaped the process, so this also fails for a
    // child that was killed but not waited for.
    for (pid_t p : pids) EXPECT_FALSE(fs::exists("/proc/" + std::to_string(p))) << p;
}

}  // namespace
}  // namespace tarvik::app
