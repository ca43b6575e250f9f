// The household sheet inside the question command, on the fake
// llama-server (fixed ports, one at a time): the last excerpt after the
// library's, its reference and the household note in the prompt, the weight
// note, no sheet without a chat model, a sheet dose that sources nothing,
// and a database error that leaves the question without the sheet.
#include <gtest/gtest.h>

#include "app/assistant/etat_assistant.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/articles_stock.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/bibliotheque.h"
#include "tests/moteur/assistant/faux_llama.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::FauxLlama;

// Fixture for questions with a household: a health library that holds no dose in figures, and
// helpers that fill the household and pick its sheet out of an answer.
class PortsFixesFicheDemander : public ::testing::Test {
protected:
    void SetUp() override {
        std::string sql = "INSERT INTO documents VALUES ('guide', 'Guide', NULL, NULL, 2021, NULL, 'fr', 'sante', 'oui');\n";
        // Eight nearly identical passages on the same subject give the search several library
        // excerpts to place before the sheet. None states an amount in mg, so the 1000 mg used
        // later can come from the sheet's stock line alone.
        for (int i = 1; i <= 8; ++i) {
            const std::string texte = "Fiche " + std::to_string(i) + " : la dose de paracétamol de l enfant se lit sur la notice.";
            sql += "INSERT INTO passages VALUES (" + std::to_string(i) + ", 'guide', NULL, NULL, '" + texte + "', " +
                   tarvik::test::blob_sql(tarvik::test::vecteur_du_faux(texte)) + ");\n";
        }
        sql += "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages;\n";
        tarvik::test::creer_index_bibliotheque(faux.dossier.chemin(), sql);
        faux.dossier.ecrire("modeles/bge-m3-Q8_0.gguf", "GGUF");
        faux.dossier.ecrire("modeles/gemma-4-E4B_q4_0-it.gguf", "GGUF");
        banc.etats.enregistrer(assistant);
        banc.etats.enregistrer(foyer_);
    }

    // Runs a function on the household connection with its lock held. The function must not call
    // back into this helper or send a command that needs the same lock.
    void avec_foyer(const std::function<void(base::Connexion&)>& f) {
        std::lock_guard v(foyer_->verrou);
        f(foyer_->connexion);
    }
    // Adds a child, with or without a weight, and a stock line whose name contains a dose. The
    // optional weight decides whether the prompt gets its weight note; the "1000 mg" is the bait
    // for the check on sourced doses.
    void membre(std::optional<double> poids) {
        avec_foyer([&](base::Connexion& c) {
            foyer::Membre m;
            m.prenom = "Tom";
            m.categorie = "enfant";
            m.annee_naissance = 2018;
            m.poids_kg = poids;
            foyer::ecrire_membre(c, m);
            objets::ArticleStock a;
            a.categorie = "medicaments";
            a.nom = "Paracétamol 1000 mg";
            a.quantite = 2;
            a.unite = "boîtes";
            objets::enregistrer_article_stock(c, a);
        });
    }
    json demander(const std::string& question) {
        const auto r = banc.appeler("demander", {{"question", question}, {"wikipedia", false}, {"auFil", 1}});
        EXPECT_FALSE(r.erreur) << *r.erreur;
        return r.resultat.value_or(json());
    }
    // The user message of the last chat request.
    std::string message() const {
        // Overwritten at each chat request, so the last one wins, and empty if there was none. The
        // user's message is the last of the list, hence back().
        std::string texte;
        for (const auto& r : faux.requetes())
            if (r["chemin"] == "/v1/chat/completions")
                texte = json::parse(r["corps"].get<std::string>())["messages"].back()["content"];
        return texte;
    }
    // Collects the excerpts whose document is "foyer". It returns an array, so a test can check
    // both that there is no sheet and that there is just one.
    static json fiches(const json& reponse) {
        json f = json::array();
        for (const auto& p : reponse["passages"])
            if (p["document_id"] == "foyer") f.push_back(p);
        return f;
    }

    FauxLlama faux;
    tarvik::test::VariableTemporaire sans_modele_force{"PELMUN_MODELE", std::nullopt};
    std::shared_ptr<EtatAssistant> assistant = std::make_shared<EtatAssistant>(faux.dossier.chemin(), 16ull << 30, nullptr);
    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
    // Taken in UTC, the date the sheet's reference is expected to carry; a local date could differ
    // from it by a day around midnight.
    const std::string aujourd_hui = date_du_jour_utc(horloge_systeme());
};

TEST_F(PortsFixesFicheDemander, TheSheetIsTheLastExcerptAndSourcesNoDose) {
    faux.scenario({{"discussion", {{"morceaux", {"Lisez la notice [1]."}}}}});
    const auto sans = demander("Quelle dose de paracétamol pour mon enfant ?");
    EXPECT_TRUE(fiches(sans).empty()) << "an empty household has no sheet";
    // The number the sheet will get: one more than the library excerpts of the same question. With
    // 8 of them, the sheet would be [9].
    const auto n = std::to_string(sans["passages"].size() + 1);

    membre(std::nullopt);
    // The answer cites the sheet for the dose the sheet's stock line holds.
    faux.scenario({{"discussion", {{"morceaux", {"Donnez 1000 mg [" + n + "]."}}}}});
    auto a = demander("Quelle dose de paracétamol pour mon enfant ?");
    // Exactly one more excerpt than before: the sheet is added to the library's excerpts and takes
    // the place of none.
    ASSERT_EQ(a["passages"].size(), sans["passages"].size() + 1) << a["passages"].dump();
    const auto& fiche = a["passages"].back();
    EXPECT_EQ(fiche["document_id"], "foyer");
    // The number is dumped to text so that it compares with n, which is a string.
    EXPECT_EQ(fiche["numero"].dump(), n);
    EXPECT_EQ(fiche["reference"], "Votre foyer, données saisies dans Tarvik, fiche du " + aujourd_hui);
    EXPECT_NE(fiche["texte"].get<std::string>().find("Paracétamol 1000 mg"), std::string::npos);
    const auto prompt = message();
    EXPECT_NE(prompt.find("[" + n + "] Votre foyer, données saisies dans Tarvik, fiche du " + aujourd_hui), std::string::npos)
        << prompt;
    // The model must be told that this excerpt is no library document, under the same number as in
    // the reference line.
    EXPECT_NE(prompt.find("L'extrait [" + n + "] n'est pas un document de la bibliothèque"), std::string::npos) << prompt;
    // The member has no weight yet, so the note about it must be absent; it appears below once a
    // weight is stored.
    EXPECT_EQ(prompt.find("La fiche du foyer donne le poids"), std::string::npos) << prompt;
    // The sheet's 1000 mg backs nothing and is no version of a dose.
    EXPECT_FALSE(a["doses_non_sourcees"].empty()) << a.dump();
    // Compares the excerpt number of each version, so a gap between library doses would be
    // accepted but one that involves the sheet would not.
    for (const auto& e : a["ecarts"])
        for (const auto& v : e["versions"]) EXPECT_NE(v["numero"].dump(), n) << a["ecarts"].dump();

    // Changes the stored row directly, without touching the engine, so the next prompt must read
    // the household afresh.
    avec_foyer([](base::Connexion& c) { c.executer("UPDATE membres SET poids_kg = 20"); });
    (void)demander("Quelle dose de paracétamol pour mon enfant ?");
    EXPECT_NE(message().find("La fiche du foyer donne le poids"), std::string::npos) << message();

    // Both English-speaking territories get the English reference, with the same date.
    for (const char* pays : {"us", "uk"}) {
        avec_foyer([&](base::Connexion& c) { foyer::ecrire_reglage(c, "territoire", pays); });
        const auto en = fiches(demander("What dose of acetaminophen for my kid?"));
        ASSERT_EQ(en.size(), 1u) << pays;
        EXPECT_EQ(en[0]["reference"], "Your household, data entered in Tarvik, sheet of " + aujourd_hui) << pays;
    }
}

TEST_F(PortsFixesFicheDemander, NoSheetWithoutAChatModelOrWhenTheDatabaseFails) {
    membre(20);
    faux.scenario({{"discussion", {{"morceaux", {"Lisez la notice [1]."}}}}});
    // Makes the reading of the stock fail, while the question itself needs nothing from this
    // table.
    avec_foyer([](base::Connexion& c) { c.executer("DROP TABLE objets"); });
    // The capture surrounds this one question, so the text searched below holds nothing printed by
    // earlier steps.
    testing::internal::CaptureStderr();
    const auto a = demander("Quelle dose de paracétamol pour mon enfant ?");
    const auto erreurs = testing::internal::GetCapturedStderr();
    // The failure costs the sheet and not the answer: the text arrives as usual and the cause goes
    // to the error output.
    EXPECT_EQ(a["texte"], "Lisez la notice [1].");
    EXPECT_TRUE(fiches(a).empty());
    EXPECT_NE(erreurs.find("Fiche du foyer non jointe à la question : no such table: objets\n"), std::string::npos) << erreurs;

    fs::remove(faux.dossier.chemin() / "modeles/gemma-4-E4B_q4_0-it.gguf");
    // The running engine still has its chat server, so it must be stopped for the removal of the
    // file to count at the next start.
    EXPECT_EQ(banc.appeler("arreter_assistant").texte, "null");
    foyer_->connexion.executer("CREATE TABLE objets (id INTEGER)");
    const auto seuls = demander("Quelle dose de paracétamol pour mon enfant ?");
    // Confirms the tier first: the absence of a sheet then applies to a question answered with
    // excerpts alone.
    EXPECT_EQ(seuls["palier"], "extraits-seuls");
    EXPECT_TRUE(fiches(seuls).empty()) << seuls["passages"].dump();
}

}  // namespace
}  // namespace tarvik::app
