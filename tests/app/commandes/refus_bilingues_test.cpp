// A refusal in two languages answers in the one the interface last asked
// for with definir_langue, through the real dispatcher, whichever module
// raised it.
#include <gtest/gtest.h>

#include "app/commandes/langue.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/app/doubles.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// Runs commands on a household database that the fixture fills directly. The language is a setting
// of the process and not of the bench, so it is put to French both before and after a test.
class RefusBilingues : public ::testing::Test {
protected:
    RefusBilingues() {
        regler_langue_interface(Langue::francais);
        // The bench gets the shared state itself, so the handlers see the rows written through c
        // below.
        banc.etats.enregistrer(etat);
        auto& c = etat->connexion;
        lieu = foyer::ecrire_habitation(c, foyer::habitation_depuis_json(objets::test::lieu_avec_pieces("Maison", "principal")));
        // Wine 1 exists, so that enregistrer_lot_cave is refused for its place and not for its
        // wine.
        c.executer("INSERT INTO cave_vins (id, domaine, couleur, contenance_cl) VALUES (1, 'Domaine', 'rouge', 75);");
    }
    ~RefusBilingues() override { regler_langue_interface(Langue::francais); }

    void definir_langue(const std::string& langue) {
        const auto r = banc.appeler("definir_langue", {{"langue", langue}});
        // On failure this ASSERT leaves definir_langue but not the calling test, which goes on in
        // the former language.
        ASSERT_EQ(r.texte, "null") << r.erreur.value_or("");
    }

    std::shared_ptr<foyer::EtatFoyer> etat = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
    std::int64_t lieu = 0;
};

TEST_F(RefusBilingues, EveryRaiserOfPlaceNotFoundAnswersInTheChosenLanguage) {
    // Place 9 is never created. The last entry names a place that does exist, but its role is
    // principal, so a lookup by id alone would let it through.
    const struct {
        const char* commande;
        json arguments;
    } raisers[] = {
        {"enregistrer_lot_cave", {{"lot", {{"vin_id", 1}, {"habitation_id", 9}, {"entrees", 1}}}}},
        {"noter_entretien", {{"entretien", {{"habitation_id", 9}, {"geste", "ramonage"}, {"le", "2024-02-01"}}}}},
        {"remettre_reserve", {{"case", {{"habitation_id", 9}, {"genre", "eau"}}}, {"quantite", 1}}},
        {"ressources_site", {{"habitationId", 9}}},
        {"ressources_simulation", {{"lieu", "refuge"}, {"refugeId", lieu}, {"jours", 3}}},  // the home is no refuge
    };
    // The steps build on one another, since a language holds until the next call. The expected
    // sentence alternates from step to step, so a call that changed nothing would be caught.
    // "fr-FR" and "f r" give English: the trimmed text must be fr and nothing else.
    const struct {
        const char* langue;  // nullptr: before any call
        const char* attendu;
    } etapes[] = {
        {nullptr, "Lieu introuvable."},
        {"en", "Place not found."},
        {"FR", "Lieu introuvable."},
        {"en-GB", "Place not found."},
        {" fr ", "Lieu introuvable."},
        {"fr-FR", "Place not found."},
        {"\u00a0fr\u3000", "Lieu introuvable."},  // Unicode blanks are trimmed too
        {"", "Place not found."},
        {"fr\n", "Lieu introuvable."},
        {"f r", "Place not found."},
    };
    for (const auto& e : etapes) {
        if (e.langue) definir_langue(e.langue);
        for (const auto& r : raisers)
            EXPECT_EQ(banc.appeler(r.commande, r.arguments).erreur.value_or("(réussite)"), e.attendu)
                << r.commande << " after " << (e.langue ? e.langue : "(none)");
    }
}

TEST_F(RefusBilingues, AContextAroundARefusAnswersBothInTheChosenLanguage) {
    // A real command name with a handler of the test: the registry knows names only.
    RegistreCommandes registre;
    // One handler is synchronous and the other asynchronous, so the choice of language is checked
    // on both ways to an answer.
    registre.enregistrer("sac", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        throw erreur_lieu_introuvable().avec_contexte("lot 3");
    });
    registre.enregistrer("statut", Mode::asynchrone, [](const ContexteCommande&) -> Resultat {
        throw erreur_longueur_cle().avec_contexte("coffre.cle");
    });
    const auto reponse = [&](const char* nom) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        EXPECT_TRUE(registre.aiguiller_commande_app(test::appel_json(nom, json::object(), r), banc.etats, banc.pont,
                                                    banc.execution));
        // The dispatcher can return before an asynchronous handler has answered, so the error is
        // read after this wait.
        EXPECT_TRUE(r->attendre());
        return r->erreur().value_or("(réussite)");
    };
    // The context goes in front with a colon and stays as written; the sentence behind it is what
    // changes language.
    EXPECT_EQ(reponse("sac"), "lot 3: Lieu introuvable.");
    EXPECT_EQ(reponse("statut"), "coffre.cle: clé de 32 octets attendue");
    definir_langue("en-GB");
    EXPECT_EQ(reponse("sac"), "lot 3: Place not found.");
    EXPECT_EQ(reponse("statut"), "coffre.cle: clé de 32 octets attendue");  // no English twin
    // Printed as an ordinary error, a refusal is its French text whatever the language.
    EXPECT_STREQ(erreur_lieu_introuvable().what(), "Lieu introuvable.");
}

}  // namespace
}  // namespace tarvik::app
