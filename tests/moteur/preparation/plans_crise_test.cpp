#include "moteur/preparation/plans_crise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::preparation {
namespace {

using foyer::test::texte;
using nlohmann::json;

std::string point_json(double lon, double lat) {
    return json{{"type", "Point"}, {"coordinates", {lon, lat}}}.dump();
}

std::string trace_json(double lat_fin) {
    return json{{"type", "LineString"}, {"coordinates", {{2.0, 48.0}, {2.0, lat_fin}}}}.dump();
}

// Place 1 at (2, 48), place 2 elsewhere; meeting point 1 "Stade" at
// (2, 48.05) on a map point, point 2 of place 2, point 3 without position.
class PlansCrise : public ::testing::Test {
protected:
    PlansCrise() {
        c.executer(R"sql(
INSERT INTO habitations (id, nom, role, lat, lon) VALUES (1, 'Maison', 'principal', 48.0, 2.0), (2, 'Chalet', 'repli', NULL, NULL);
INSERT INTO plan_contacts (id, nom) VALUES (1, 'Mamie');
)sql");
        auto e = c.preparer("INSERT INTO elements_carte (id, genre, nom, notes, geometrie, categorie) VALUES (?1, ?2, ?3, '', ?4, ?5)");
        const auto element = [&](std::int64_t id, const char* genre, const char* nom, const std::string& geometrie,
                                 const char* categorie) {
            e.reinitialiser();
            e.lier(1, id).lier(2, genre).lier(3, nom).lier(4, geometrie).lier(5, categorie);
            e.pas();
        };
        element(1, "point", "Stade", point_json(2.0, 48.05), "");
        element(2, "trace", "Par la route", trace_json(48.05), "");
        element(3, "trace", "Chemin", trace_json(48.05), "itineraire");
        c.executer(R"sql(
INSERT INTO plan_rendez_vous (id, niveau, nom, element_carte_id, habitation_id, contact_id) VALUES
  (1, 'commune', 'Stade', 1, 1, 1), (2, 'domicile', 'Portail', NULL, 2, NULL), (3, 'quartier', 'Parc', NULL, NULL, NULL);
)sql");
    }

    void plan(const char* scenario, const std::string& colonnes, const std::string& valeurs) {
        c.executer("INSERT OR REPLACE INTO plans_crise (habitation_id, scenario" + colonnes + ") VALUES (1, '" + scenario + "'" +
                   valeurs + ")");
    }

    nlohmann::ordered_json bilan(const char* scenario, const ContexteRisques& risques = {}) {
        return bilan_plan_crise_json(plan_crise_habitation(c, 1, scenario, risques));
    }

    static std::string alertes(const nlohmann::ordered_json& b) {
        std::string s;
        for (const auto& a : b["alertes"]) s += a["etat"].get<std::string>() + " " + a["texte"].get<std::string>() + "\n";
        return s;
    }

    base::Connexion c = foyer::ouvrir_base_foyer();
};

TEST_F(PlansCrise, ProgressCountsThePartsTheGuideCallsFor) {
    auto b = bilan("pandemie");
    EXPECT_EQ(b["total"], 3);
    EXPECT_EQ(b["faits"], 0);
    EXPECT_TRUE(b["points"].empty());
    EXPECT_TRUE(b["itineraires"].empty());
    EXPECT_EQ(b["plan"].dump(),
              R"({"habitation_id":1,"scenario":"pandemie","abri":"","destination_id":null,"destination_secours_id":null,)"
              R"("itineraire_id":null,"itineraire_secours_id":null,"deplacement":"","notes":""})");
    EXPECT_EQ(b["guide"]["abri"], nullptr);
    EXPECT_EQ(b["scenario"]["id"], "pandemie");

    // Inondation has every section and 4 questions.
    b = bilan("inondation");
    EXPECT_EQ(b["total"], 10);
    EXPECT_EQ(b["faits"], 0);
    repondre_question_plan(c, 1, "inondation", "refuge", "  À l'étage  ");
    repondre_question_plan(c, 1, "inondation", "vigilance", "Vigicrues");
    c.executer("INSERT INTO plans_crise_reponses VALUES (1, 'inondation', 'ancienne', 'plus une question')");
    b = bilan("inondation");
    EXPECT_EQ(b["faits"], 2) << "only answered questions count on an empty plan";
    ASSERT_EQ(b["questions"].size(), 4u);
    EXPECT_EQ(b["questions"][0]["cle"], "refuge");
    EXPECT_EQ(b["questions"][0]["reponse"], "À l'étage");
    EXPECT_EQ(b["questions"][1]["reponse"], nullptr);

    plan("inondation", ", abri, destination_id, destination_secours_id, itineraire_id, itineraire_secours_id, deplacement",
         ", ' ', 1, 3, 2, 3, 'pied'");
    repondre_question_plan(c, 1, "inondation", "kit-etage", "oui");
    repondre_question_plan(c, 1, "inondation", "cours-eau", "oui");
    EXPECT_EQ(bilan("inondation")["faits"], 9) << "a blank shelter is not chosen";
    plan("inondation", ", abri, destination_id, destination_secours_id, itineraire_id, itineraire_secours_id, deplacement",
         ", 'Chambre', 1, 3, 2, 3, 'pied'");
    EXPECT_EQ(bilan("inondation")["faits"], 10);
    repondre_question_plan(c, 1, "inondation", "refuge", " \t ");
    b = bilan("inondation");
    EXPECT_EQ(b["faits"], 9);
    EXPECT_EQ(b["questions"][0]["reponse"], nullptr);
}

TEST_F(PlansCrise, ListsPointsOfThePlaceAndTracesRoutesFirst) {
    const auto b = bilan("seisme");
    ASSERT_EQ(b["points"].size(), 2u) << "the point of another place is left out";
    EXPECT_EQ(b["points"][0]["nom"], "Parc");
    EXPECT_EQ(b["points"][0]["position"], nullptr);
    EXPECT_EQ(b["points"][0]["constats"][0]["texte"],
              "Position inconnue : reliez ce point à un élément de la carte pour le vérifier");
    EXPECT_EQ(b["points"][1]["nom"], "Stade");
    EXPECT_EQ(b["points"][1]["accueil"], "Mamie");
    EXPECT_NEAR(b["points"][1]["distance_km"].get<double>(), 5.56, 0.01);
    EXPECT_EQ(b["points"][1]["constats"].size(), 0u);
    EXPECT_EQ(b["points"][1]["denivele_m"], nullptr);
    ASSERT_EQ(b["itineraires"].size(), 2u);
    EXPECT_EQ(b["itineraires"][0]["nom"], "Chemin");
    EXPECT_EQ(b["itineraires"][1]["id"], 2);
    EXPECT_EQ(b["itineraires"][1]["arrivee"].dump(), "[2.0,48.05]");

    // Relief: the height difference is kept for every scenario.
    ContexteRisques risques;
    risques.relief = RechercheRelief([](double, double lat) { return lat > 48.01 ? 130.0 : 100.0; });
    EXPECT_EQ(bilan("seisme", risques)["points"][1]["denivele_m"], 30.0);

}

TEST_F(PlansCrise, UnknownScenarioAndPlaceAreRefused) {
    EXPECT_THROW(
        {
            try {
                plan_crise_habitation(c, 1, "tornade", {});
            } catch (const Erreur& e) {
                EXPECT_EQ(e.texte(Langue::anglais), "Unknown scenario: tornade");
                EXPECT_STREQ(e.what(), "Scénario inconnu : tornade");
                throw;
            }
        },
        Erreur);
    EXPECT_THROW(plan_crise_habitation(c, 9, "socle", {}), Erreur);
}

TEST_F(PlansCrise, SameThreatenedPointTwiceGivesItsAlertsInOrder) {
    plan("inondation", ", destination_id, destination_secours_id", ", 1, 1");
    ContexteRisques risques;
    risques.sites = std::vector<SiteRisque>{};
    risques.inondation = RechercheInondation([](double, double lat) -> std::optional<std::vector<ZoneInondable>> {
        if (lat > 48.01) return std::vector<ZoneInondable>{{"debordement", "Seine", "", ""}};
        return std::vector<ZoneInondable>{};
    });
    const auto b = bilan("inondation", risques);
    EXPECT_EQ(alertes(b),
              "menace « Stade », point principal : dans une zone inondable de la carte : débordement de cours d'eau (Seine). "
              "Choisissez un point plus sûr que le lieu pour ce risque.\n"
              "info Trajet jamais fait jusqu'à « Stade » : faites-le au moins une fois avec le foyer.\n"
              "menace « Stade », point de secours : dans une zone inondable de la carte : débordement de cours d'eau (Seine). "
              "Choisissez un point plus sûr que le lieu pour ce risque.\n"
              "info Trajet jamais fait jusqu'à « Stade » : faites-le au moins une fois avec le foyer.\n"
              "info Le point de secours est le même que le point principal : choisissez-en un autre, au cas où le premier "
              "serait inaccessible.\n");
    const auto& a = b["alertes"];
    EXPECT_EQ(a[0]["cle"], "alerte-point-menace");
    EXPECT_EQ(a[0]["source"]["page"], 26);
    EXPECT_EQ(a[0]["valeurs"].dump(),
              R"({"point":"Stade","secours":false,"constat":{"cle":"point-inondable","valeurs":{"causes":[{"genre":"debordement","nom":"Seine"}]}}})");
    EXPECT_EQ(a[2]["valeurs"]["secours"], true);
    EXPECT_EQ(a[1]["source"]["page"], 18);
    EXPECT_EQ(a[4]["source"], nullptr);
    EXPECT_FALSE(a[4].contains("cle"));
    EXPECT_TRUE(b["points"][1]["menace"]);

    // Practised trip: no trip alert.
    c.executer("UPDATE plan_rendez_vous SET trajet_fait_le = '2026-05-01' WHERE id = 1");
    EXPECT_EQ(bilan("inondation", risques)["alertes"].size(), 3u);
}

TEST_F(PlansCrise, RouteEndIsComparedWithItsMeetingPoint) {
    // Both ends measured from the point at (2, 48.05), north of it.
    const double point = 48.05;
    const auto fin = [&](double km) {
        double lat = point + km / 6371 / 0.017453292519943295;
        while (distance_haversine_km(2, point, 2, lat) > km) lat = std::nextafter(lat, 0.0);
        return json{{"type", "LineString"}, {"coordinates", {{2.0, 48.0}, {2.0, lat}}}}.dump();
    };
    c.executer("UPDATE elements_carte SET geometrie = '" + fin(1.0) + "' WHERE id = 2");
    c.executer("UPDATE elements_carte SET geometrie = '" + fin(1.2) + "' WHERE id = 3");
    c.executer("UPDATE plan_rendez_vous SET trajet_fait_le = '2026-05-01' WHERE id = 1");
    // The backup route, without a backup point, is compared with the main point.
    plan("seisme", ", destination_id, itineraire_id, itineraire_secours_id", ", 1, 2, 3");
    EXPECT_EQ(alertes(bilan("seisme")), "info L'itinéraire de secours s'arrête à 1,2 km de « Stade ».\n");
    foyer::ecrire_reglage(c, "territoire", "us");
    EXPECT_EQ(alertes(bilan("seisme")), "info The backup route ends 0.75 mi (1.2 km) from “Stade”.\n");
}

TEST_F(PlansCrise, MissingChoicesAndTheCarRaiseAlerts) {
    // A point of another place and a deleted trace.
    plan("seisme", ", destination_id, itineraire_id, itineraire_secours_id", ", 2, 99, 99");
    EXPECT_EQ(alertes(bilan("seisme")),
              "menace Le point principal n'est plus prévu depuis ce lieu dans le plan familial.\n"
              "menace L'itinéraire principal a été supprimé de la carte.\n"
              "menace L'itinéraire de secours a été supprimé de la carte.\n"
              "info L'itinéraire de secours est le même que le principal : tracez-en un autre, par d'autres routes.\n");
    // The storm guide has no routes and no meeting places.
    plan("tempete", ", destination_id, itineraire_id", ", 2, 99");
    auto b = bilan("tempete");
    EXPECT_EQ(alertes(b), "");
    EXPECT_TRUE(b["itineraires"].empty());

    plan("inondation", ", deplacement", ", 'voiture'");
    b = bilan("inondation");
    const auto& voiture = b["alertes"].back();
    EXPECT_EQ(voiture["etat"], "menace");
    EXPECT_EQ(voiture["texte"],
              "Pendant une inondation, ne prenez pas la voiture : une faible hauteur d'eau suffit à emporter un véhicule.");
    EXPECT_EQ(voiture["source"]["page"], 10);
    EXPECT_FALSE(voiture.contains("cle"));
    plan("inondation", ", deplacement", ", 'pied'");
    EXPECT_EQ(alertes(bilan("inondation")), "");

    // A place without coordinates: its alert first, no distances.
    c.executer("UPDATE habitations SET lat = NULL WHERE id = 1");
    plan("seisme", ", destination_id", ", 1");
    b = bilan("seisme");
    EXPECT_EQ(alertes(b),
              "inconnu Position du lieu inconnue : les points et les itinéraires ne sont pas comparés au lieu.\n"
              "info Trajet jamais fait jusqu'à « Stade » : faites-le au moins une fois avec le foyer.\n");
    EXPECT_EQ(b["points"][1]["distance_km"], nullptr);
}

TEST_F(PlansCrise, PlansOfAPlaceFollowTheTerritoryOrder) {
    EXPECT_TRUE(plans_crise_habitation(c, 1, {}).empty());
    c.executer("INSERT INTO habitation_scenarios (habitation_id, scenario) VALUES (1, 'pandemie'), (1, 'tornade'), (1, 'inondation'), (1, 'socle')");
    std::string ordre;
    for (const auto& b : plans_crise_habitation(c, 1, {})) ordre += std::string(b.scenario.id) + " ";
    EXPECT_EQ(ordre, "socle inondation pandemie ");
}

TEST_F(PlansCrise, SaveChecksInOrderThenUpserts) {
    foyer::ecrire_reglage(c, "territoire", "fr");
    const auto refus = [&](PlanCrise p) -> std::string {
        try {
            ecrire_plan_crise(c, p);
            return "";
        } catch (const Erreur& e) {
            return e.what();
        }
    };
    PlanCrise p{1, "inondation", "  Chambre  ", 1, 3, 3, 2, "voiture", " notes "};
    const struct {
        std::function<void(PlanCrise&)> modifier;
        const char* erreur;
    } cas[] = {
        {[](PlanCrise& x) { x.scenario = "tornade"; x.habitation_id = 9; }, "Scénario inconnu : tornade"},
        {[](PlanCrise& x) { x.habitation_id = 9; x.deplacement = "moto"; }, "Lieu d'habitation introuvable."},
        {[](PlanCrise& x) { x.deplacement = "Voiture"; x.destination_id = 99; }, "Façon de se déplacer inconnue : Voiture"},
        {[](PlanCrise& x) { x.deplacement = " pied"; }, "Façon de se déplacer inconnue :  pied"},
        {[](PlanCrise& x) { x.destination_secours_id = 99; x.itineraire_id = 99; }, "Point de convergence introuvable."},
        {[](PlanCrise& x) { x.itineraire_id = 98; }, "élément de carte 98 introuvable"},
        {[](PlanCrise& x) { x.itineraire_secours_id = 1; }, "Un itinéraire est un tracé de la carte."},
    };
    for (const auto& k : cas) {
        auto q = p;
        k.modifier(q);
        EXPECT_EQ(refus(q), k.erreur);
    }
    EXPECT_EQ(texte(c, "SELECT count(*) FROM plans_crise"), "0");
    EXPECT_EQ(refus(p), "");
    p.abri = "Cave";
    p.deplacement = "";
    p.itineraire_secours_id.reset();
    EXPECT_EQ(refus(p), "");
    EXPECT_EQ(foyer::test::lignes(c, "SELECT * FROM plans_crise"), "1|inondation|Cave|1|3|3|∅||notes\n");
    EXPECT_EQ(plan_crise_json(lire_plan_crise(c, 1, "inondation"))["notes"], "notes");

    EXPECT_THROW(repondre_question_plan(c, 1, "inondation", "transport", "x"), Erreur);
    EXPECT_THROW(repondre_question_plan(c, 9, "inondation", "refuge", "x"), Erreur);
}

}  // namespace
}  // namespace tarvik::preparation
