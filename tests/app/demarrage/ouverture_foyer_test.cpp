// The household database opens on a thread of its own after the start-up
// loading: commands that need it wait for it, in their order, and the
// others answer meanwhile. The test holds the opening where it starts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/coffre/coffre.h"
#include "app/demarrage/preparation.h"
#include "app/plateforme/trousseau_memoire.h"
#include "moteur/foyer/ouverture.h"
#include "radio/reseau/config_reseau.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::RepondeurEnregistreur;

const json membre_lea = {{"membre", {{"prenom", "Léa"}, {"categorie", "adulte"}, {"traitements", ""},
                                     {"allergies", ""}, {"notes", ""}}}};

class OuvertureFoyer : public ::testing::Test {
protected:
    // One start of the core on the test's root; with `retenue`, the opening
    // waits for `liberer`.
    void demarrer(bool retenue) {
        noyau.reset();
        noyau = std::make_unique<Noyau>(nullptr, cle);
        Etats& etats = noyau->etats();
        etats.enregistrer(std::make_shared<radio::reseau::ConfigReseau>(radio::reseau::config_reseau_essai()));
        if (retenue) {
            libre = false;
            etats.enregistrer(std::make_shared<AvantOuvertureFoyer>(AvantOuvertureFoyer{[this] {
                std::unique_lock v(mutex);
                signal.wait(v, [this] { return libre; });
            }}));
        }
        charger_etats_au_demarrage(*noyau, {racine.chemin(), racine / "donnees"}, trousseau);
    }
    void liberer() {
        {
            std::lock_guard v(mutex);
            libre = true;
        }
        signal.notify_all();
    }
    void TearDown() override {
        liberer();
        noyau.reset();
    }
    std::shared_ptr<foyer::EtatFoyer> foyer() { return noyau->etats().chercher<foyer::EtatFoyer>(); }

    // Posts as the window does; the answer comes later.
    std::shared_ptr<RepondeurEnregistreur> poster(std::string nom, const json& arguments = json::object()) {
        auto r = std::make_shared<RepondeurEnregistreur>();
        noyau->poster({cle, "interface://app/index.html", "main", test::appel_json(std::move(nom), arguments, r)});
        return r;
    }
    static std::string reponse(RepondeurEnregistreur& r) {
        if (!r.attendre(10s)) return "<pas de réponse>";
        if (auto e = r.erreur()) return *e;
        return r.json().dump();
    }

    tarvik::test::DossierTemporaire racine;
    std::shared_ptr<TrousseauMemoire> trousseau = std::make_shared<TrousseauMemoire>();
    std::string cle = nouvelle_cle_invocation();
    std::mutex mutex;
    std::condition_variable signal;
    bool libre = true;
    std::unique_ptr<Noyau> noyau;
};

TEST_F(OuvertureFoyer, ThePagesFirstCommandsAnswerWhileTheDatabaseOpens) {
    demarrer(true);
    ASSERT_TRUE(foyer()->verrou.en_ouverture());
    for (const char* nom : {"etat_verrou", "lire_appareil", "rapports_actifs"}) {
        auto r = poster(nom);
        EXPECT_TRUE(r->attendre(5s)) << nom << " waited for the database";
        EXPECT_FALSE(r->erreur()) << nom << ": " << r->erreur().value_or("");
    }
    EXPECT_EQ(reponse(*poster("definir_langue", {{"langue", "fr"}})), "null");
    EXPECT_TRUE(foyer()->verrou.en_ouverture());
    // A fresh root's vault is made on the opening's thread too, then the database under it.
    EXPECT_FALSE(std::filesystem::exists(racine / "donnees/coffre.json"));
    liberer();
    ASSERT_TRUE(foyer()->verrou.attendre_ouverture(10s));
    EXPECT_TRUE(noyau->etats().chercher<Coffre>()->copie_cle());
    EXPECT_FALSE(foyer()->provisoire);
    EXPECT_EQ(reponse(*poster("membres")), "[]");
}

TEST_F(OuvertureFoyer, HouseholdCommandsPostedDuringTheOpeningWaitThenRunInTheirOrder) {
    demarrer(false);
    ASSERT_EQ(reponse(*poster("membres")), "[]");
    demarrer(true);
    const auto debut = std::chrono::steady_clock::now();
    auto ecriture = poster("enregistrer_membre", membre_lea);
    auto lecture = poster("membres");
    auto statut = poster("statut");
    // The posting thread (the window's) never waits on the opening.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 2s);
    EXPECT_FALSE(ecriture->attendre(300ms)) << "answered before the database was open";
    EXPECT_FALSE(lecture->repondu());
    EXPECT_TRUE(reponse(*poster("etat_verrou")).starts_with("{")) << "waited behind the held household commands";
    liberer();
    const std::string id = reponse(*ecriture);
    EXPECT_TRUE(json::parse(id).is_number()) << id;
    // The read came after the write, on the household's own file.
    const json membres = json::parse(reponse(*lecture));
    ASSERT_EQ(membres.size(), 1u) << membres;
    EXPECT_EQ(membres[0]["prenom"], "Léa");
    EXPECT_FALSE(reponse(*statut).starts_with("Données"));
    EXPECT_FALSE(foyer()->provisoire);
    // Once the queue is empty, a household command runs as it always did.
    EXPECT_EQ(json::parse(reponse(*poster("membres"))).size(), 1u);
}

TEST_F(OuvertureFoyer, AWaitingCommandGetsTheSentenceOfAFailedOpening) {
    demarrer(false);
    ASSERT_EQ(reponse(*poster("membres")), "[]");
    noyau.reset();
    // The file no longer opens with the vault's key.
    std::ofstream(racine / "donnees/foyer/foyer.sqlite", std::ios::binary | std::ios::trunc)
        << std::string(8192, '\x5a');
    demarrer(true);
    auto lecture = poster("membres");
    auto ecriture = poster("enregistrer_membre", membre_lea);
    EXPECT_FALSE(lecture->attendre(200ms));
    liberer();
    const std::string phrase = reponse(*lecture);
    EXPECT_TRUE(phrase.starts_with("Données du foyer indisponibles: Base du foyer : ")) << phrase;
    EXPECT_EQ(reponse(*ecriture), phrase);
    EXPECT_EQ(reponse(*poster("membres")), phrase) << "the same sentence as a command posted after the opening";
}

TEST_F(OuvertureFoyer, AnOpeningThatNeverEndsAnswersWithinTheBound) {
    demarrer(true);
    foyer()->verrou.limiter_attente(300ms);
    auto lecture = poster("membres");
    EXPECT_EQ(reponse(*lecture), "Données du foyer indisponibles: leur ouverture n'est pas terminée, réessayez.");
    EXPECT_TRUE(foyer()->verrou.en_ouverture());
    liberer();
    ASSERT_TRUE(foyer()->verrou.attendre_ouverture(10s));
    EXPECT_EQ(reponse(*poster("membres")), "[]");
}

TEST_F(OuvertureFoyer, NotEvenTheStandInGivesEveryHouseholdCommandTheStartUpsSentence) {
    demarrer(true);
    foyer()->terminer_ouverture(Erreur("mémoire épuisée").avec_contexte("ouverture des données du foyer"));
    EXPECT_EQ(reponse(*poster("membres")),
              "Données du foyer indisponibles: ouverture des données du foyer: mémoire épuisée");
}

}  // namespace
}  // namespace tarvik::app
