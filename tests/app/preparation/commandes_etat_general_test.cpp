#include <gtest/gtest.h>

#include "app/chemins/chemins.h"
#include "app/coffre/coffre.h"
#include "app/demarrage/assemblage.h"
#include "app/entretien/entretien.h"
#include "app/plateforme/trousseau_memoire.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/preparation/sites_risques.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string cles(const ordered_json& objet) {
    std::string s;
    for (const auto& [cle, valeur] : objet.items()) s += cle + " ";
    return s;
}

const char* const cles_etat =
    "habitations adresse_principale risques_proposes taches_faites taches_total perimes peremptions_30_jours membres "
    "autonomie operation prioritaires scenarios_choisis sacs_commences sacs_complets sacs_a_verifier categories_stock "
    "plan plans_crise equipement ";

class CommandeEtatGeneral : public ::testing::Test {
protected:
    CommandeEtatGeneral() {
        preparation::vider_cache_sites_risques();
        banc.etats.enregistrer(foyer);
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier.chemin(), dossier.chemin()}));
        foyer::ecrire_reglage(foyer->connexion, "territoire", "fr");
    }
    ~CommandeEtatGeneral() override { preparation::vider_cache_sites_risques(); }

    ordered_json etat() {
        const auto r = banc.appeler("etat_general");
        EXPECT_FALSE(r.erreur) << *r.erreur;
        return r.erreur ? ordered_json() : ordered_json::parse(r.texte);
    }
    std::int64_t compte(const char* sql) {
        auto r = foyer->connexion.preparer(sql);
        r.pas();
        return r.entier(0);
    }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(CommandeEtatGeneral, EmptyHouseholdAnswersZerosInOrder) {
    const auto e = etat();
    EXPECT_EQ(cles(e), cles_etat);
    for (const char* cle : {"habitations", "risques_proposes", "taches_faites", "taches_total", "perimes",
                            "peremptions_30_jours", "membres", "prioritaires", "scenarios_choisis", "sacs_commences",
                            "sacs_complets", "sacs_a_verifier"})
        EXPECT_EQ(e[cle], 0) << cle;
    EXPECT_EQ(e["adresse_principale"], false);
    EXPECT_EQ(e["operation"], nullptr);
    EXPECT_EQ(e["categories_stock"], ordered_json::array());
    EXPECT_EQ(cles(e["autonomie"]),
              "personnes litres_eau jours_eau hypothese_eau litres_eau_par_jour kcal jours_nourriture kcal_par_jour "
              "articles_sans_kcal ");
    EXPECT_EQ(e["autonomie"]["jours_eau"], nullptr);
    EXPECT_EQ(e["plan"].dump(),
              R"({"contacts":0,"contacts_hors_zone":0,"rendez_vous":0,"trajets_faits":0,"roles":0,"bases_arriere":0})");
    EXPECT_EQ(e["plans_crise"].dump(), R"({"total":0,"prets":0,"commences":0,"suivant":null})");
    EXPECT_EQ(cles(e["equipement"]), "niveau indispensables indispensables_couverts conduites conduites_choisies ");
    EXPECT_EQ(e["equipement"]["conduites"], ordered_json::array({"rester", "a-pied"}));
    EXPECT_EQ(e["equipement"]["conduites_choisies"], false);
    EXPECT_EQ(e["equipement"]["indispensables_couverts"], 0);
    EXPECT_EQ(e["equipement"]["niveau"], 0);
}

// Three places of which the principal one cannot be located; two of them
// exposed to floods, one retaining it; two adults and a dog with bags; a
// little water, one expired bottle, food due within 30 days.
TEST_F(CommandeEtatGeneral, SeededHouseholdCountsEachFigure) {
    foyer->connexion.executer(R"(
INSERT INTO habitations (id, nom, role, lat, lon, adresse, commune, expositions) VALUES
  (1, 'Maison', 'principal', NULL, NULL, '  ', '', 'inondation'),
  (2, 'Chalet', 'secondaire', 45.0, 2.0, '', '', 'inondation'),
  (3, 'Abri', 'repli', NULL, NULL, '', '', '');
UPDATE habitations SET pieces = '[{"niveau":0,"usage":"cuisine","nom":"Cuisine","uid":"a","equipements":[]}]';
INSERT INTO habitation_scenarios VALUES (1, 'socle'), (1, 'coupure'), (2, 'inondation');
INSERT INTO taches (habitation_id, scenario, texte, fait_le) VALUES (3, 'socle', 'Ranger la cave', '2026-01-01');
INSERT INTO membres (id, prenom, categorie, annee_naissance, sac_verifie_le) VALUES
  (1, 'Léa', 'adulte', 1985, date('now', '-183 days')), (2, 'Tom', 'adulte', 1983, date('now')),
  (3, 'Rex', 'animal', NULL, NULL);
INSERT INTO sac_articles (membre_id, nom, quantite, present) VALUES (1, 'Sifflet', 1, 1), (1, 'Couverture', 1, 0),
  (2, 'Lampe', 1, 1), (2, 'Eau 1,5 L', 4, 1);
INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption, kcal_par_unite) VALUES
  ('eau', 'Bidon', 5, 'L', '', date('now', '+100 days'), NULL),
  ('eau', 'Bouteille', 1, 'L', '', date('now', '-1 days'), NULL),
  ('nourriture', 'Riz', 2, 'kg', '', date('now', '+20 days'), 3500),
  ('hygiene', 'Savon', 0, 'u', '', NULL, NULL);
INSERT INTO objets (habitation_id, genre, nom, quantite, peremption, ajoute_le) VALUES
  (3, 'trousse-secours', 'Trousse', 1, date('now'), date('now'));
INSERT INTO plan_contacts (nom, hors_zone) VALUES ('Mamie', 1);
INSERT INTO operation (id, scenario, habitation_id, debut) VALUES (1, 'inondation', 2, '2026-03-01 08:00:00');)");

    const auto e = etat();
    ASSERT_EQ(cles(e), cles_etat);
    EXPECT_EQ(e["habitations"], 3);
    EXPECT_EQ(e["adresse_principale"], false) << "the principal place decides, blank address and all";
    // Eight hazards are suggested everywhere in France; the Maison adds its
    // flood and retains "coupure", the Chalet retains its flood.
    EXPECT_EQ(e["risques_proposes"], 8 + 8 + 8);
    EXPECT_EQ(e["taches_faites"], 1);
    EXPECT_EQ(e["taches_total"], compte("SELECT count(*) FROM taches")) << "counted after each place's refresh";
    EXPECT_GT(e["taches_total"].get<int>(), 1);
    EXPECT_EQ(e["perimes"], 1);
    EXPECT_EQ(e["peremptions_30_jours"], 2) << "food in 20 days, the kit today";
    EXPECT_EQ(e["membres"], 3);
    EXPECT_EQ(e["autonomie"]["personnes"], 2);
    EXPECT_DOUBLE_EQ(e["autonomie"]["litres_eau"].get<double>(), 6.0);
    EXPECT_EQ(e["operation"].dump(),
              R"({"scenario":"inondation","titre":"Inondation","habitation_id":2,"habitation":"Chalet",)"
              R"("debut":"2026-03-01 08:00:00"})");
    // Per place: no smoke alarm (3 places), flood without refuge (2 places);
    // for the household, however many places report them: too little
    // water, an expired article.
    EXPECT_EQ(e["prioritaires"], 7);
    EXPECT_EQ(e["scenarios_choisis"], 2);
    EXPECT_EQ(e["sacs_commences"], 2);
    EXPECT_EQ(e["sacs_complets"], 1);
    EXPECT_EQ(e["sacs_a_verifier"], 1) << "the dog has no bag to check";
    EXPECT_EQ(e["categories_stock"], ordered_json::array({"eau", "nourriture"}));
    EXPECT_EQ(e["plan"]["contacts"], 1);
    EXPECT_EQ(e["plan"]["contacts_hors_zone"], 1);
    EXPECT_EQ(e["plans_crise"]["total"], 3);
    EXPECT_EQ(e["plans_crise"]["suivant"]["habitation"], "Maison");
    EXPECT_EQ(e["plans_crise"]["suivant"]["scenario"], "socle");

    // The figures are read, not stored: the same answer twice.
    EXPECT_EQ(etat(), e);
}

// Every item packed, but 3 of the 6 litres an adult's bag should hold: the
// bag is begun, not complete.
TEST_F(CommandeEtatGeneral, ABagShortOfWaterIsNotComplete) {
    foyer->connexion.executer(R"(
INSERT INTO membres (id, prenom, categorie, annee_naissance) VALUES (1, 'Léa', 'adulte', 1985);
INSERT INTO sac_articles (membre_id, nom, quantite, present) VALUES (1, 'Sifflet', 1, 1), (1, 'Eau 1,5 L', 2, 1);)");
    auto e = etat();
    EXPECT_EQ(e["sacs_commences"], 1);
    EXPECT_EQ(e["sacs_complets"], 0);
    foyer->connexion.executer("UPDATE sac_articles SET quantite = 4 WHERE nom = 'Eau 1,5 L'");
    e = etat();
    EXPECT_EQ(e["sacs_complets"], 1);
}

TEST_F(CommandeEtatGeneral, AnswersWithoutOrWithAnUnreadableUsHazardDatabase) {
    foyer::ecrire_reglage(foyer->connexion, "territoire", "us");
    foyer->connexion.executer(
        "INSERT INTO habitations (id, nom, role, lat, lon) VALUES (1, 'Home', 'principal', 37.0, -120.0)");
    EXPECT_EQ(etat()["habitations"], 1);
    dossier.ecrire("carte/aleas-us.sqlite", "not a database");
    dossier.ecrire("carte/zones-inondables.sqlite", "not a database either");
    EXPECT_EQ(etat()["adresse_principale"], true);
}

TEST_F(CommandeEtatGeneral, MissingPathsOrALockedHouseholdAnswerAnErrorOnly) {
    foyer->installer_provisoire();
    EXPECT_EQ(banc.appeler("etat_general").erreur, "Données personnelles verrouillées : déverrouillez Tarvik.");

    test::BancCommandes sans_chemins;
    sans_chemins.etats.enregistrer(std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer()));
    EXPECT_TRUE(sans_chemins.appeler("etat_general").erreur);
}

TEST(InstallationEtatGeneral, TheAssembledCoreAnswersTheHomePage) {
    tarvik::test::DossierTemporaire racine;
    auto pont = std::make_shared<test::PontEnregistreur>();
    const std::string cle = nouvelle_cle_invocation();
    auto noyau = assembler_noyau({racine.chemin(), racine / "donnees"}, pont, cle, std::make_shared<TrousseauMemoire>());
    auto r = std::make_shared<test::RepondeurEnregistreur>();
    noyau->poster({cle, "interface://app/index.html", "main", test::appel_json("etat_general", json::object(), r)});
    ASSERT_TRUE(r->attendre(std::chrono::seconds(60)));
    ASSERT_FALSE(r->erreur()) << *r->erreur();
    const auto e = ordered_json::parse(r->texte());
    EXPECT_EQ(cles(e), cles_etat);
    EXPECT_EQ(e["habitations"], 0);
    attendre_entretien_donnees(*noyau->etats().obtenir<Coffre>("coffre", "test"));
}

}  // namespace
}  // namespace tarvik::app
