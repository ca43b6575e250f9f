#include "moteur/foyer/taches.h"

#include <gtest/gtest.h>

#include "moteur/foyer/habitations.h"
#include "moteur/foyer/ouverture.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using namespace test;
using nlohmann::json;

std::string refus(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais);
    }
    return "<accepté>";
}

json maison(bool combustion = false, bool sous_sol = false) {
    return json{{"nom", "Maison"},  {"role", "principal"}, {"commune", "Lyon"}, {"logement", "maison"},
                {"etage", 0},        {"espace_refuge", false}, {"chauffage_combustion", combustion},
                {"groupe_electrogene", false}, {"sous_sol", sous_sol}, {"expositions", json::array()}, {"notes", ""}};
}

std::int64_t lieu(base::Connexion& c, bool combustion = false, bool sous_sol = false) {
    return ecrire_habitation(c, habitation_depuis_json(maison(combustion, sous_sol)));
}

std::vector<std::string> cles_bloc(const nlohmann::ordered_json& bloc) {
    std::vector<std::string> cles;
    for (const auto& t : bloc["taches"]) cles.push_back(t["cle"].is_null() ? "·" + t["texte"].get<std::string>() : t["cle"].get<std::string>());
    return cles;
}

TEST(CheckList, NewPlaceHasTheCoreAndBlocksFollowTheTerritory) {
    auto c = ouvrir_base_foyer();
    const auto id = lieu(c);
    auto blocs = check_list(c, id);
    ASSERT_EQ(blocs.size(), 1u);
    EXPECT_EQ(blocs[0]["scenario"].dump(), R"({"id":"socle","titre":"Socle commun","resume":")" +
                                               std::string(preparation::trouver_scenario(Territoire::france, "socle")->resume) + "\"}");
    EXPECT_EQ(blocs[0]["faites"], 0);
    const auto& premiere = blocs[0]["taches"][0];
    std::vector<std::string> cles;
    for (auto it = premiere.begin(); it != premiere.end(); ++it) cles.push_back(it.key());
    EXPECT_EQ(cles, (std::vector<std::string>{"id", "habitation_id", "scenario", "cle", "texte", "source", "fait_le"}));
    EXPECT_EQ(premiere["source"].dump(),
              R"({"document":"tarvik-preparation","libelle":"Tarvik, fiches de préparation","page":2,"article":null})");
    // No member yet: the children, baby and pets tasks apply; living alone does not.
    const auto socle = cles_bloc(blocs[0]);
    for (const char* cle : {"enfants-role", "bebe", "animaux"})
        EXPECT_NE(std::find(socle.begin(), socle.end(), cle), socle.end()) << cle;
    EXPECT_EQ(std::find(socle.begin(), socle.end(), "seul"), socle.end());
    // Only the catalogue's preparation rows become tasks.
    EXPECT_EQ(std::find(socle.begin(), socle.end(), "ecouter"), socle.end());

    EXPECT_EQ(refus([&] { retenir_scenario(c, id, "tornade"); }), "Scénario inconnu : tornade");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM habitation_scenarios"), 1);
    for (const char* s : {"pandemie", "inondation", "coupure"}) retenir_scenario(c, id, s);
    retenir_scenario(c, id, "coupure");  // twice changes nothing
    std::vector<std::string> ordre;
    for (const auto& b : check_list(c, id)) ordre.push_back(b["scenario"]["id"]);
    EXPECT_EQ(ordre, (std::vector<std::string>{"socle", "coupure", "inondation", "pandemie"}));

    ecrire_reglage(c, "territoire", "us");
    retenir_scenario(c, id, "tornade");
    ordre.clear();
    for (const auto& b : check_list(c, id)) ordre.push_back(b["scenario"]["id"]);
    EXPECT_EQ(ordre, (std::vector<std::string>{"socle", "coupure", "inondation", "tornade", "pandemie"}));
    EXPECT_EQ(check_list(c, id)[0]["scenario"]["titre"], "Common core");

    EXPECT_EQ(refus([&] { check_list(c, 999); }), "Lieu d'habitation introuvable.");
    EXPECT_EQ(refus([&] { retenir_scenario(c, 999, "socle"); }), "Lieu d'habitation introuvable.");
}

TEST(CheckList, TickAddDeleteAndDropFollowTheirRules) {
    auto c = ouvrir_base_foyer();
    const auto id = lieu(c);
    retenir_scenario(c, id, "inondation");
    const auto cle_premiere = [&] { return check_list(c, id)[1]["taches"][0]; };
    const std::int64_t premiere = cle_premiere()["id"];

    cocher_tache(c, premiere, true);
    EXPECT_EQ(cle_premiere()["fait_le"], texte(c, "SELECT date('now')"));
    EXPECT_EQ(check_list(c, id)[1]["faites"], 1);
    cocher_tache(c, premiere, false);
    EXPECT_TRUE(cle_premiere()["fait_le"].is_null());
    EXPECT_EQ(check_list(c, id)[1]["faites"], 0);
    EXPECT_EQ(refus([&] { cocher_tache(c, 999, true); }), "Tâche introuvable.");

    EXPECT_EQ(refus([&] { ajouter_tache(c, id, "inondation", " \t "); }), "La tâche est vide.");
    EXPECT_EQ(refus([&] { ajouter_tache(c, id, "seisme", "Fixer l'armoire"); }), "Scénario non retenu pour ce lieu : seisme");
    EXPECT_EQ(refus([&] { ajouter_tache(c, 999, "socle", "x"); }), "Lieu d'habitation introuvable.");
    // A user task has no length limit.
    const auto longue = ajouter_tache(c, id, "inondation", std::string(3000, 'x'));
    EXPECT_EQ(texte(c, "SELECT length(texte) FROM taches WHERE id = " + std::to_string(longue)), "3000");
    supprimer_tache(c, longue);
    const auto ajoutee = ajouter_tache(c, id, "inondation", "  Monter les photos  ");
    auto bloc = check_list(c, id)[1];
    EXPECT_EQ(bloc["taches"].back()["id"], ajoutee);
    EXPECT_EQ(bloc["taches"].back()["texte"], "Monter les photos");
    EXPECT_TRUE(bloc["taches"].back()["cle"].is_null() && bloc["taches"].back()["source"].is_null());

    // A deleted keyed task comes back undone at the next refresh.
    const auto avant = cles_bloc(bloc);
    supprimer_tache(c, premiere);
    EXPECT_EQ(refus([&] { supprimer_tache(c, premiere); }), "<accepté>");  // already gone: nothing to do
    auto apres = cles_bloc(check_list(c, id)[1]);
    std::sort(apres.begin(), apres.end());
    auto attendu = avant;
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(apres, attendu);

    // Dropping takes every task of the scenario; retaining again brings back only keyed ones, undone.
    cocher_tache(c, check_list(c, id)[1]["taches"][0]["id"], true);
    abandonner_scenario(c, id, "inondation");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM taches WHERE scenario = 'inondation'"), 0);
    EXPECT_EQ(check_list(c, id).size(), 1u);
    retenir_scenario(c, id, "inondation");
    bloc = check_list(c, id)[1];
    EXPECT_EQ(bloc["faites"], 0);
    for (const auto& t : bloc["taches"]) EXPECT_FALSE(t["cle"].is_null());
    EXPECT_NO_THROW(abandonner_scenario(c, id, "inexistant"));
}

TEST(CheckList, TasksFollowTheHouseholdAndThePlace) {
    auto c = ouvrir_base_foyer();
    const auto id = lieu(c);
    const auto a = [&](const std::string& cle) {
        return entier(c, "SELECT count(*) FROM taches WHERE scenario = 'socle' AND cle = '" + cle + "'");
    };
    EXPECT_EQ(a("enfants-role"), 1);
    EXPECT_EQ(a("bebe"), 1);
    // Ticked before adults only are registered: the done task stays, the undone one goes.
    c.executer("UPDATE taches SET fait_le = '2024-01-01' WHERE cle = 'enfants-role'");
    c.executer("INSERT INTO membres (prenom, categorie, annee_naissance) VALUES ('Anne', 'adulte', 1950)");
    synchroniser_taches(c, id);
    EXPECT_EQ(a("enfants-role"), 1);
    EXPECT_EQ(a("bebe"), 0);
    EXPECT_EQ(a("traitements"), 0);
    c.executer("UPDATE membres SET allergies = 'pollen'");
    synchroniser_taches(c, id);
    EXPECT_EQ(a("traitements"), 1);

    retenir_scenario(c, id, "chaleur");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM taches WHERE scenario = 'chaleur' AND cle = 'registre'"), 1);  // over 64

    // A save of the place refreshes its tasks.
    retenir_scenario(c, id, "coupure");
    const auto chauffage = [&] {
        return entier(c, "SELECT count(*) FROM taches WHERE scenario = 'coupure' AND cle = 'entretien-chauffage'");
    };
    EXPECT_EQ(chauffage(), 0);
    auto j = maison(true);
    j["id"] = id;
    ecrire_habitation(c, habitation_depuis_json(j));
    EXPECT_EQ(chauffage(), 1);
}

TEST(CheckList, BasementTaskComesAndGoesWithTheBasementUnlessDone) {
    auto c = ouvrir_base_foyer();
    const auto id = lieu(c, false, true);
    retenir_scenario(c, id, "inondation");
    const auto kit_hauteur = [&] {
        return entier(c, "SELECT count(*) FROM taches WHERE scenario = 'inondation' AND cle = 'kit-hauteur'");
    };
    EXPECT_EQ(kit_hauteur(), 1);
    const auto toutes = entier(c, "SELECT count(*) FROM taches");
    synchroniser_taches(c, id);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM taches"), toutes) << "a second refresh adds nothing";

    const auto perso = ajouter_tache(c, id, "inondation", "Surélever la chaudière");
    const auto enregistrer = [&](bool sous_sol) {
        auto j = maison(false, sous_sol);
        j["id"] = id;
        ecrire_habitation(c, habitation_depuis_json(j));
    };
    enregistrer(false);
    EXPECT_EQ(kit_hauteur(), 0) << "undone and no longer applies";
    enregistrer(true);
    EXPECT_EQ(kit_hauteur(), 1);
    c.executer("UPDATE taches SET fait_le = '2025-01-01' WHERE cle = 'kit-hauteur'");
    enregistrer(false);
    EXPECT_EQ(kit_hauteur(), 1) << "a done task stays";

    // The user's task survives every refresh, also once its scenario is no longer retained.
    c.executer("DELETE FROM habitation_scenarios WHERE scenario = 'inondation'");
    synchroniser_taches(c, id);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM taches WHERE id = " + std::to_string(perso)), 1);

    // A stored text edited behind the catalogue's back is shown with the catalogue's text.
    c.executer("UPDATE taches SET texte = 'autre chose' WHERE cle = 'kit-hauteur'");
    const auto taches = taches_habitation(c, id);
    const auto kit = std::find_if(taches.begin(), taches.end(), [](const Tache& t) { return t.cle == "kit-hauteur"; });
    ASSERT_NE(kit, taches.end());
    EXPECT_EQ(kit->texte, preparation::trouver_tache(Territoire::france, "inondation", "kit-hauteur")->texte);
    ASSERT_TRUE(kit->source);
    EXPECT_EQ(kit->source->page, 10);
    const auto mienne = std::find_if(taches.begin(), taches.end(), [&](const Tache& t) { return t.id == perso; });
    EXPECT_EQ(mienne->texte, "Surélever la chaudière");
    EXPECT_FALSE(mienne->source);
}

}  // namespace
}  // namespace tarvik::foyer
