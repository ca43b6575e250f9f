// The crisis-plan commands through the real registry: the travel modes, a
// plan saved and read back with its hazard context (no map data, then a
// relief tile), the plans of a place and one answer.
#include <gtest/gtest.h>

#include "app/chemins/chemins.h"
#include "moteur/carte/relief.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/relief.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

struct Banc : test::BancCommandes {
    Banc() {
        etats.enregistrer(foyer_);
        etats.enregistrer(relief_);
        etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier.chemin(), dossier.chemin()}));
        foyer_->connexion.executer(R"sql(
INSERT INTO habitations (id, nom, role, lat, lon) VALUES (1, 'Maison', 'principal', 48.5, 2.5);
INSERT INTO elements_carte (id, genre, nom, geometrie) VALUES (1, 'point', 'Colline', '{"type":"Point","coordinates":[2.6,48.6]}'),
  (2, 'trace', 'Route', '{"type":"LineString","coordinates":[[2.5,48.5],[2.6,48.6]]}');
INSERT INTO plan_rendez_vous (id, niveau, nom, element_carte_id, trajet_fait_le) VALUES (1, 'commune', 'Colline', 1, '2026-01-01');
INSERT INTO habitation_scenarios (habitation_id, scenario) VALUES (1, 'pandemie'), (1, 'inondation');
)sql");
    }
    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::shared_ptr<carte::Relief> relief_ = std::make_shared<carte::Relief>(dossier / "carte/relief");
};

json plan(const char* deplacement) {
    return {{"habitation_id", 1}, {"scenario", "inondation"}, {"abri", " Étage "}, {"destination_id", 1},
            {"itineraire_id", 2}, {"deplacement", deplacement}, {"notes", ""}};
}

TEST(CommandesPlansCrise, CatalogueSaveAndRead) {
    Banc banc;
    EXPECT_EQ(banc.appeler("catalogue_plans_crise").texte,
              R"({"deplacements":[{"id":"pied","libelle":"À pied"},{"id":"velo","libelle":"À vélo"},)"
              R"({"id":"voiture","libelle":"En voiture"}]})");

    auto r = banc.appeler("enregistrer_plan_crise", {{"plan", plan("Pied")}});
    EXPECT_EQ(r.erreur, "Façon de se déplacer inconnue : Pied");
    auto sans_notes = plan("pied");
    sans_notes.erase("notes");
    EXPECT_TRUE(banc.appeler("enregistrer_plan_crise", {{"plan", sans_notes}}).erreur);
    r = banc.appeler("enregistrer_plan_crise", {{"plan", plan("pied")}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.resultat, json(nullptr));
    r = banc.appeler("repondre_plan_crise", {{"habitationId", 1}, {"scenario", "inondation"}, {"cle", "refuge"}, {"reponse", " Grenier "}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(banc.appeler("repondre_plan_crise", {{"habitationId", 1}, {"scenario", "inondation"}, {"cle", "x"}, {"reponse", "y"}}).erreur,
              "Question inconnue : inondation/x");

    // No map data: the flood point is not checked, nor its height.
    r = banc.appeler("plan_crise", {{"habitationId", 1}, {"scenario", "inondation"}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    const auto& b = *r.resultat;
    EXPECT_EQ(b["plan"]["abri"], "Étage");
    EXPECT_EQ(b["questions"][0]["reponse"], "Grenier");
    EXPECT_EQ(b["faits"], 5);
    ASSERT_EQ(b["points"].size(), 1u);
    EXPECT_EQ(b["points"][0]["constats"].size(), 2u);
    EXPECT_EQ(b["points"][0]["constats"][0]["texte"], "Carte des zones inondables absente : point non vérifié");
    EXPECT_EQ(b["points"][0]["constats"][1]["texte"],
              "Relief absent : la hauteur du point n'est pas comparée à celle du lieu");
    EXPECT_EQ(b["itineraires"][0]["constats"][0]["texte"], "Carte des zones inondables absente : tracé non vérifié");

    // With a tile, heights are compared.
    tarvik::test::tuile_gdal(banc.dossier / "carte/relief", 48, 2);
    r = banc.appeler("plan_crise", {{"habitationId", 1}, {"scenario", "inondation"}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    const auto& point = (*r.resultat)["points"][0];
    EXPECT_TRUE(point["denivele_m"].is_number()) << point;
    EXPECT_EQ(point["constats"].size(), 2u);
    EXPECT_NE(point["constats"][1]["texte"], "Relief absent : la hauteur du point n'est pas comparée à celle du lieu");

    r = banc.appeler("plans_crise", {{"habitationId", 1}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    ASSERT_EQ(r.resultat->size(), 2u);
    EXPECT_EQ((*r.resultat)[0]["scenario"]["id"], "inondation");
    EXPECT_EQ((*r.resultat)[1]["scenario"]["id"], "pandemie");
    EXPECT_EQ(banc.appeler("plans_crise", {{"habitationId", 9}}).erreur, "Lieu d'habitation introuvable.");
    EXPECT_EQ(banc.appeler("plan_crise", {{"habitationId", 1}, {"scenario", "tornade"}}).erreur, "Scénario inconnu : tornade");
}

// Map elements are stored as drawn; a point without coordinates and a track
// that does not read reach the family plan and the crisis plan as unknown
// places, not as failures.
TEST(CommandesPlansCrise, UnreadableMapElementsAreSavedAndReadAsUnknownPlaces) {
    Banc banc;
    const auto enregistrer = [&](const char* genre, const char* nom, const char* geometrie) {
        const json e = {{"genre", genre}, {"nom", nom}, {"notes", ""}, {"couleur", "#0b7285"}, {"geometrie", geometrie}};
        const auto r = banc.appeler("enregistrer_element_carte", {{"element", e}});
        EXPECT_TRUE(r.resultat) << r.erreur.value_or("");
        return r.resultat.value_or(json());
    };
    const auto point = enregistrer("point", "", R"({"type":"Point"})");
    const auto trace = enregistrer("trace", "Sentier", "pas du json");
    ASSERT_TRUE(point.is_number() && trace.is_number());

    const auto liste = banc.appeler("elements_carte");
    ASSERT_TRUE(liste.resultat) << *liste.erreur;
    ASSERT_EQ(liste.resultat->size(), 4u);
    EXPECT_EQ((*liste.resultat)[2]["nom"], "");
    EXPECT_EQ((*liste.resultat)[2]["geometrie"], R"({"type":"Point"})");
    EXPECT_EQ((*liste.resultat)[3]["geometrie"], "pas du json");

    banc.foyer_->connexion.executer("UPDATE plan_rendez_vous SET element_carte_id = " + point.dump() + " WHERE id = 1");
    const auto plan = banc.appeler("plan_familial");
    ASSERT_TRUE(plan.resultat) << *plan.erreur;
    EXPECT_EQ((*plan.resultat)["rendez_vous"][0]["element"], json::parse(R"({"nom":"","genre":"point","position":null})"));

    const auto r = banc.appeler("plan_crise", {{"habitationId", 1}, {"scenario", "inondation"}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    const auto& b = *r.resultat;
    ASSERT_EQ(b["points"].size(), 1u);
    EXPECT_TRUE(b["points"][0]["position"].is_null());
    EXPECT_EQ(b["points"][0]["constats"][0]["texte"],
              "Position inconnue : reliez ce point à un élément de la carte pour le vérifier");
    const json* sentier = nullptr;
    for (const auto& i : b["itineraires"])
        if (i["id"] == trace) sentier = &i;
    ASSERT_TRUE(sentier) << b["itineraires"];
    EXPECT_EQ((*sentier)["longueur_km"], 0.0);
    EXPECT_TRUE((*sentier)["arrivee"].is_null());
    ASSERT_EQ((*sentier)["constats"].size(), 1u);
    EXPECT_EQ((*sentier)["constats"][0]["texte"], "Tracé vide");
    EXPECT_EQ((*sentier)["constats"][0]["etat"], "inconnu");
}

}  // namespace
}  // namespace tarvik::app
