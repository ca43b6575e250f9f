#include "moteur/preparation/etat_general.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::preparation {
namespace {

foyer::Habitation lieu(const char* role, std::optional<double> lat, const char* adresse, const char* commune) {
    foyer::Habitation h;
    h.role = role;
    h.lat = lat;
    h.adresse = adresse;
    h.commune = commune;
    return h;
}

TEST(AdressePrincipale, ThePrincipalPlaceDecidesElseTheFirst) {
    struct Cas {
        const char* nom;
        std::vector<foyer::Habitation> lieux;
        bool attendu;
    };
    const Cas cas[] = {
        {"no place", {}, false},
        {"principal with a latitude", {lieu("principal", 45.0, "", "")}, true},
        {"principal with an address", {lieu("principal", std::nullopt, "3 rue Haute", "")}, true},
        {"principal with a town", {lieu("principal", std::nullopt, "", "Lyon")}, true},
        {"blank texts count as none", {lieu("principal", std::nullopt, " \t", "  ")}, false},
        // A located second home does not locate an unlocated principal place.
        {"secondary located first", {lieu("secondaire", 45.0, "", ""), lieu("principal", std::nullopt, "", "")}, false},
        {"no principal: the first decides",
         {lieu("secondaire", std::nullopt, "", "Nantes"), lieu("repli", std::nullopt, "", "")},
         true},
        {"no principal, first unlocated", {lieu("repli", std::nullopt, "", ""), lieu("secondaire", 45.0, "", "")}, false},
    };
    for (const auto& k : cas) EXPECT_EQ(adresse_principale(k.lieux), k.attendu) << k.nom;
}

class ResumePlans : public ::testing::Test {
protected:
    ResumePlans() { foyer::ecrire_reglage(c, "territoire", "fr"); }
    ResumePlansCrise resume() { return resume_plans_crise(c, foyer::charger_habitations(c)); }
    base::Connexion c = foyer::ouvrir_base_foyer();
};

TEST_F(ResumePlans, CountsPlansOfRetainedScenariosAndNamesTheFirstIncomplete) {
    auto r = resume();
    EXPECT_EQ(resume_plans_crise_json(r).dump(), R"({"total":0,"prets":0,"commences":0,"suivant":null})");

    // The second home is listed after the principal place whatever the ids.
    c.executer(R"(
INSERT INTO habitations (id, nom, role) VALUES (1, 'Chalet', 'secondaire'), (2, 'Maison', 'principal');
INSERT INTO habitation_scenarios (habitation_id, scenario) VALUES (1, 'inondation'), (2, 'pandemie'),
  (2, 'inondation'), (2, 'meteore');
INSERT INTO plans_crise_reponses (habitation_id, scenario, cle, reponse) VALUES (2, 'pandemie', 'isolement', 'Chambre'),
  (2, 'pandemie', 'aide', 'Voisins'), (2, 'pandemie', 'materiel', 'Masques'), (1, 'inondation', 'refuge', 'Étage');)");
    r = resume();
    EXPECT_EQ(r.total, 3u) << "a key outside the territory's list has no plan";
    EXPECT_EQ(r.prets, 1u) << "the pandemic guide asks only its questions";
    EXPECT_EQ(r.commences, 2u);
    EXPECT_EQ(resume_plans_crise_json(r).dump(),
              R"({"total":3,"prets":1,"commences":2,"suivant":{"habitation_id":2,"habitation":"Maison",)"
              R"("scenario":"inondation","titre":"Inondation"}})");

    // A blank answer fills nothing.
    c.executer("UPDATE plans_crise_reponses SET reponse = '  ' WHERE cle = 'materiel'");
    r = resume();
    EXPECT_EQ(r.prets, 0u);
    EXPECT_EQ(r.commences, 2u);
}

}  // namespace
}  // namespace tarvik::preparation
