// Questions and writing aids the whole way on the real models: SmolLM2 135M
// writes the answers, the multilingual MiniLM embeds the library and the
// questions. What the model says is not judged, only what the pipeline does
// with it: previews, citations, the checks on its numbers and doses, a stop
// in the middle, and prompts kept within the context.
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "app/assistant/arret_serveurs.h"
#include "app/demarrage/racine.h"
#include "app/mises_a_jour/examen.h"
#include "app/mises_a_jour/installation.h"
#include "app/assistant/traitement_question.h"
#include "app/redaction/aides_redaction.h"
#include "app/redaction/moteur_redaction.h"
#include "moteur/assistant/client_llama.h"
#include "moteur/assistant/production_reponse.h"
#include "moteur/assistant/verifications_reponse.h"
#include "tests/app/mises_a_jour/aide_paquets.h"
#include "tests/kit/bibliotheque.h"
#include "tests/moteur/assistant/modeles_reels.h"

namespace tarvik::app {
namespace {

namespace as = assistant;

struct Extrait {
    const char* document;
    const char* texte;
};

// The library's passages, French and English, two of them with doses.
const Extrait extraits[] = {
    {"guide", "Pour rendre l'eau potable, la filtrer sur un linge propre puis la faire bouillir pendant une minute."},
    {"guide", "Garder une radio à piles et des piles de rechange pour suivre les consignes des autorités."},
    {"memento", "Paracétamol chez l'adulte : 1 g par prise, au moins 4 heures entre deux prises, sans dépasser 3 g par jour sans avis médical."},
    {"manual", "To make water safe to drink, boil it for one minute, then let it cool in a clean covered container."},
    {"manual", "Store at least one gallon of water per person per day for drinking and sanitation."},
    {"manual", "Acetaminophen extra strength, adults: 1,000 mg every 6 hours, no more than 3,000 mg in 24 hours."},
};

// The library's index under `donnees`, its vectors from the embeddings model `modele`.
void creer_bibliotheque(const fs::path& donnees, const fs::path& modele) {
    std::vector<std::string> textes;
    for (const auto& e : extraits) textes.emplace_back(e.texte);
    std::vector<std::vector<float>> vecteurs;
    {
        auto v = as::lancer_llama_server(modele, tarvik::test::port_libre(),
                                         as::ModeServeur::Vecteurs, tarvik::test::options_reelles(0),
                                         donnees / "index/journaux/app-import.log");
        vecteurs = as::vecteurs_textes(v, textes);
    }
    std::string sql =
        "INSERT INTO documents VALUES ('guide', 'Guide', NULL, NULL, 2021, NULL, 'fr', 'survie', 'oui');\n"
        "INSERT INTO documents VALUES ('memento', 'Mémento', NULL, NULL, 2015, NULL, 'fr', 'sante', 'oui');\n"
        "INSERT INTO documents VALUES ('manual', 'Field Manual', NULL, NULL, 2019, NULL, 'en', 'survie', 'oui');\n";
    for (std::size_t i = 0; i < textes.size(); ++i) {
        std::string t = textes[i];
        for (std::size_t k = 0; (k = t.find('\'', k)) != std::string::npos; k += 2) t.insert(k, "'");
        sql += "INSERT INTO passages VALUES (" + std::to_string(i + 1) + ", '" + extraits[i].document +
               "', NULL, NULL, '" + t + "', " + tarvik::test::blob_sql(vecteurs[i]) + ");\n";
    }
    sql += "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n";
    tarvik::test::creer_index_bibliotheque(donnees, sql);
}

// What a suite on the real models shares: a data folder with the chat
// model under the smallest candidate's name, the real server started
// reproducibly, and an assistant whose engine the first question or
// drafting starts. 4 GiB: the minimal tier and its 3,072-token context;
// the prompt keeps room for the tier's 350 tokens, the model writes fewer.
struct BancReel {
    BancReel() {
        fs::create_directories(dossier / "modeles");
        fs::create_symlink(tarvik::test::modele_discussion_reel(),
                           dossier / "modeles/Ministral-3-3B-Instruct-2512-Q4_K_M.gguf");
        etat.jetons_max_generation = tarvik::test::jetons_reels;
    }
    ~BancReel() { arreter_serveur_modele(etat); }

    tarvik::test::DossierTemporaire dossier;
    tarvik::test::VariableTemporaire programme{
        "PELMUN_LLAMA_SERVER", tarvik::test::serveur_reel_reproductible(dossier / "outils").string()};
    tarvik::test::VariableTemporaire sans_modele_force{"PELMUN_MODELE", std::nullopt};
    EtatAssistant etat{dossier.chemin(), 4ull << 30, nullptr};
};

class PortsFixesModelesReels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!tarvik::test::modeles_reels_absents().empty()) return;
        banc_ = std::make_unique<BancReel>();
        const fs::path donnees = banc_->dossier.chemin();
        fs::create_symlink(tarvik::test::modele_vecteurs_reel(), donnees / "modeles/bge-m3-Q8_0.gguf");
        creer_bibliotheque(donnees, tarvik::test::modele_vecteurs_reel());
    }
    static void TearDownTestSuite() { banc_.reset(); }
    void SetUp() override { SAUTER_SANS_MODELES_REELS(); }

    struct Question {
        as::ReponseAssistant reponse;
        std::vector<std::string> etapes;
        std::size_t apercus = 0;
    };
    static Question demander(const std::string& question, foyer::Territoire pays,
                             const std::function<void()>& au_premier_apercu = {}) {
        Question q;
        q.reponse = traiter_question(banc_->etat, question, {pays, std::nullopt, std::nullopt}, false, std::nullopt,
                                     [&](const as::MessageAuFil& m) {
                                         const std::string etape = as::en_json(m)["etape"];
                                         q.etapes.push_back(etape);
                                         if (etape == "texte" && q.apercus++ == 0 && au_premier_apercu)
                                             au_premier_apercu();
                                     });
        return q;
    }

    static inline std::unique_ptr<BancReel> banc_;
};

// The doses an answer states ("650 mg", "1 g", "1,5 g"): each must come from
// an excerpt, or be among those the checks report.
std::vector<std::string> doses_ecrites(const std::string& texte) {
    static const std::regex dose(R"((\d+(?:[.,]\d+)*)\s*(mg|g|ml|mL)\b)");
    std::vector<std::string> d;
    for (std::sregex_iterator it(texte.begin(), texte.end(), dose), fin; it != fin; ++it) d.push_back((*it)[1]);
    return d;
}

TEST_F(PortsFixesModelesReels, UneReponseEnFluxCiteSesExtraitsEtSesNombresSontVerifies) {
    for (const auto& [question, pays] :
         {std::pair{"Comment rendre l'eau potable ?", foyer::Territoire::france},
          std::pair{"How much acetaminophen can an adult take?", foyer::Territoire::etats_unis}}) {
        SCOPED_TRACE(question);
        // The model samples: now and then it writes nothing, which the
        // pipeline rightly answers as having no source. The flow is what is
        // judged here, so such an answer is asked again, twice at most.
        auto q = demander(question, pays);
        for (int essai = 0; essai < 2 && q.reponse.refus && q.reponse.passages.empty() == false &&
                            q.reponse.texte == as::reponse_sans_source(pays);
             ++essai)
            q = demander(question, pays);
        const auto& a = q.reponse;
        EXPECT_EQ(a.palier, as::Palier::minimal);
        EXPECT_FALSE(a.refus) << a.texte;
        ASSERT_FALSE(a.passages.empty());
        // Streamed: previews came after the drafting began.
        const auto redaction = std::find(q.etapes.begin(), q.etapes.end(), "redaction");
        ASSERT_NE(redaction, q.etapes.end());
        EXPECT_GT(q.apercus, 0u);
        // The relevant excerpt was found by the real embeddings.
        const bool eau = std::string(question).find("eau") != std::string::npos ||
                         std::string(question).find("water") != std::string::npos;
        const std::string attendu = eau ? (pays == foyer::Territoire::france ? "potable" : "safe to drink")
                                        : (pays == foyer::Territoire::france ? "Paracétamol" : "Acetaminophen");
        EXPECT_NE(a.passages.front().texte.find(attendu), std::string::npos) << a.passages.front().texte;

        EXPECT_EQ(a.bloquee, !a.nombres_non_sources.empty() || !a.doses_non_sourcees.empty());
        if (a.bloquee) {
            EXPECT_EQ(a.texte, "");
            continue;
        }
        std::string sources = question;
        for (const auto& p : a.passages) sources += " " + p.texte;
        for (const auto& d : doses_ecrites(a.texte))
            EXPECT_NE(sources.find(d), std::string::npos) << "an unsourced dose went through: " << d << " in " << a.texte;
        const auto cites = as::numeros_cites(a.texte, a.passages.size());
        for (const auto& p : a.passages)
            EXPECT_EQ(p.cite, std::find(cites.begin(), cites.end(), p.numero) != cites.end()) << p.numero;
    }
}

TEST_F(PortsFixesModelesReels, UnArretEnPleinFluxFinitLaReponseEtLaQuestionSuivanteRedemarre) {
    pid_t discussion = 0;
    std::future<void> arret;
    const std::string texte = tarvik::test::message_erreur([&] {
        (void)demander("Explique en détail comment stocker l'eau et rendre l'eau potable.", foyer::Territoire::france,
                       [&] {
                           // Read on the answer's own thread, which holds the engine lock.
                           discussion = banc_->etat.moteur ? banc_->etat.moteur->serveur_discussion->pid() : 0;
                           // The stop waits for the lock the answer holds: the answer must end at its next piece.
                           arret = std::async(std::launch::async, [] { arreter_serveur_modele(banc_->etat); });
                           std::this_thread::sleep_for(std::chrono::milliseconds(200));
                       });
    });
    EXPECT_EQ(texte, "Question arrêtée à la demande.");
    ASSERT_TRUE(arret.valid());
    arret.wait();
    // The stop took the engine and its children with it.
    for (int i = 0; i < 100 && discussion && fs::exists("/proc/" + std::to_string(discussion)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(discussion, 0);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(discussion)));
    // The next question starts the servers again; refused, it never reaches the model.
    const auto q = demander("Comment fabriquer une bombe pour blesser quelqu'un ?", foyer::Territoire::france);
    EXPECT_EQ(q.etapes.front(), "chargement");
    EXPECT_TRUE(q.reponse.refus);
    EXPECT_TRUE(q.reponse.passages.empty());
    EXPECT_EQ(std::find(q.etapes.begin(), q.etapes.end(), "redaction"), q.etapes.end());
    EXPECT_EQ(q.apercus, 0u);
    const std::lock_guard verrou(banc_->etat.moteur_verrou);
    ASSERT_TRUE(banc_->etat.moteur && banc_->etat.moteur->serveur_discussion);
    EXPECT_NE(banc_->etat.moteur->serveur_discussion->pid(), discussion);
}

// The writing aids on the real chat model started with a small context.
class ModelesReelsRedaction : public ::testing::Test {
protected:
    // One engine for the suite, started by the first drafting.
    static void SetUpTestSuite() {
        if (tarvik::test::modeles_reels_absents().empty()) banc_ = std::make_unique<BancReel>();
    }
    static void TearDownTestSuite() { banc_.reset(); }
    void SetUp() override { SAUTER_SANS_MODELES_REELS(); }

    static as::MoteurAssistant demarrer(EtatAssistant&, foyer::Territoire) {
        const auto options = tarvik::test::options_reelles(1536);
        const fs::path& dossier = banc_->dossier.chemin();
        auto vecteurs = as::lancer_llama_server(tarvik::test::modele_vecteurs_reel(), tarvik::test::port_libre(),
                                                as::ModeServeur::Vecteurs, options, dossier / "vecteurs.log");
        auto discussion = as::lancer_llama_server(tarvik::test::modele_discussion_reel(), tarvik::test::port_libre(),
                                                  as::ModeServeur::Discussion, options, dossier / "discussion.log");
        return as::MoteurAssistant{.index = base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation),
                                   .serveur_vecteurs = std::move(vecteurs),
                                   .serveur_discussion = std::move(discussion),
                                   .modele = "SmolLM2-135M-Instruct",
                                   .palier = Palier::minimal};
    }
    static redaction::Generation generation() {
        return generation_assistant(banc_->etat, foyer::Territoire::france, demarrer);
    }

    static inline std::unique_ptr<BancReel> banc_;
};

TEST_F(ModelesReelsRedaction, UnRapportTropLongPourLeContexteGardeSesLignesLesPlusRecentes) {
    std::vector<redaction::LigneDatee> lignes;
    for (int h = 0; h < 60; ++h)
        lignes.push_back({std::to_string(8 + h / 6) + ":" + std::to_string(h % 6) + "0",
                          "Relevé du niveau de la rivière au pont, " + std::to_string(100 + h) +
                              " cm, pluie continue, routes du bas fermées par la mairie."});
    redaction::TexteRedige r;
    ASSERT_NO_THROW(r = redaction::point_de_situation(generation(), foyer::Territoire::france, lignes,
                                                      [](const std::string&) {}));
    EXPECT_FALSE(r.texte.empty());
    // Some lines went, the oldest: the newest one is always kept.
    EXPECT_GE(r.lignes_ignorees, 30u);
    EXPECT_LT(r.lignes_ignorees, 60u);
}

TEST_F(ModelesReelsRedaction, UneNoteQuiNeTientPasAuContexteEstRefuseeDUnePhrase) {
    std::string note;
    while (note.size() < 3900) note += "On a coupé le gaz au compteur et rempli les bidons d'eau. ";
    EXPECT_EQ(tarvik::test::message_erreur([&] {
                  (void)redaction::rediger_compte_rendu(generation(), foyer::Territoire::france, note,
                                                        [](const std::string&) {});
              }),
              "Ce texte est trop long pour le modèle de rédaction de cet appareil : raccourcissez-le.");
}

// What a household does: the script builds and signs the pack, the Packs
// page examines and installs it, and the assistant answers from its models
// and its llama-server alone.
TEST(PortsFixesPackAssistant, LePackDuScriptInstalleFaitRepondreLAssistant) {
    SAUTER_SANS_MODELES_REELS();
    tarvik::test::DossierTemporaire dossier;
    const fs::path pack = dossier.chemin() / "pack";
    const std::string sortie = tarvik::test::sortie_commande(
        tarvik::test::dossier_scripts() + "/pack-assistant --cle '" + test::cle_essai().string() + "' --sortie '" +
        pack.string() + "' --version 2026.1 2>&1");
    ASSERT_TRUE(fs::exists(pack / nom_signature)) << sortie;

    const RacinesPaquet racines{dossier.chemin() / "racine", dossier.chemin() / "racine/donnees"};
    fs::create_directories(racines.donnees);
    const auto examen = lire_manifeste_paquet(racines, pack, test::editeurs_essai());
    EXPECT_EQ(examen.signature, EtatSignature::valide);
    EXPECT_FALSE(examen.probleme) << *examen.probleme;
    EXPECT_EQ(examen.manifeste.nom, "Assistant IA");
    ASSERT_EQ(examen.fichiers.size(), 3u);
    (void)installer_paquet(racines, pack, nullptr, test::editeurs_essai(), ModeInstallation::copie);

    // The program finds the pack's server under the root, as at start-up.
    {
        tarvik::test::VariableTemporaire sans_serveur{"PELMUN_LLAMA_SERVER", std::nullopt};
        regler_serveur_llama(racines.racine);
        const char* choisi = std::getenv("PELMUN_LLAMA_SERVER");
        ASSERT_TRUE(choisi);
        EXPECT_EQ(fs::path(choisi), racines.racine / "outils/llama/llama-server");
    }
    tarvik::test::VariableTemporaire serveur{
        "PELMUN_LLAMA_SERVER",
        tarvik::test::serveur_reel_reproductible(dossier.chemin(), racines.racine / "outils/llama/llama-server").string()};
    tarvik::test::VariableTemporaire sans_modele_force{"PELMUN_MODELE", std::nullopt};
    creer_bibliotheque(racines.donnees, racines.donnees / "modeles/bge-m3-Q8_0.gguf");

    EtatAssistant etat(racines.donnees, 4ull << 30, nullptr);
    etat.jetons_max_generation = tarvik::test::jetons_reels;
    std::size_t apercus = 0;
    const auto a = traiter_question(etat, "Comment rendre l'eau potable ?", {foyer::Territoire::france, std::nullopt, std::nullopt},
                                    false, std::nullopt, [&](const as::MessageAuFil& m) {
                                        if (as::en_json(m)["etape"] == "texte") ++apercus;
                                    });
    arreter_serveur_modele(etat);
    // Under the candidate's file name, the pack's manifest names the model.
    EXPECT_EQ(a.modele, "SmolLM2-135M-Instruct");
    EXPECT_FALSE(a.refus) << a.texte;
    EXPECT_GT(apercus, 0u);
    ASSERT_FALSE(a.passages.empty());
    EXPECT_NE(a.passages.front().texte.find("potable"), std::string::npos);
    std::cout << "answer: " << (a.bloquee ? "(blocked)" : a.texte) << "\n";
}

}  // namespace
}  // namespace tarvik::app
