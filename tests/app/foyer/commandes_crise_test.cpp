#include <gtest/gtest.h>

#include <set>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/commandes_kit.h"

namespace tarvik::app {
namespace {

class CommandesCrise : public ::testing::Test {
protected:
    CommandesCrise() {
        banc.etats.enregistrer(foyer);
        foyer->connexion.executer("INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal')");
    }
    std::string val(const std::string& sql) {
        auto r = foyer->connexion.preparer(sql);
        return r.pas() ? (r.est_nul(0) ? "∅" : r.texte(0)) : "<aucune ligne>";
    }
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
};

TEST_F(CommandesCrise, OperationRoundTripsThroughItsCommands) {
    EXPECT_EQ(banc.appeler("operation").texte, "null");
    EXPECT_EQ(banc.appeler("terminer_operation").texte, "null");

    EXPECT_EQ(banc.appeler("demarrer_operation", {{"scenario", "inondation"}, {"habitationId", 1}}).texte, "null");
    foyer->connexion.executer("UPDATE operation SET debut = '2026-01-02 03:04:05'");
    auto r = banc.appeler("operation");
    EXPECT_EQ(r.texte,
              R"({"scenario":"inondation","titre":"Inondation","habitation_id":1,"habitation":"Maison","debut":"2026-01-02 03:04:05"})");
    const auto stamp = val("SELECT lamport FROM synchro_lignes WHERE tab = 'operation'");

    // Switching keeps the start; the change is stamped for sync.
    banc.appeler("demarrer_operation", {{"scenario", "tempete"}, {"habitationId", nullptr}});
    EXPECT_EQ(banc.appeler("operation").texte,
              R"({"scenario":"tempete","titre":"Tempête et orages","habitation_id":null,"habitation":null,"debut":"2026-01-02 03:04:05"})");
    EXPECT_GT(std::stoll(val("SELECT lamport FROM synchro_lignes WHERE tab = 'operation'")), std::stoll(stamp));
    EXPECT_EQ(val("SELECT count(*) FROM operation"), "1");

    // The place going away never hides the operation.
    banc.appeler("demarrer_operation", {{"scenario", "tempete"}, {"habitationId", 1}});
    foyer->connexion.executer("DELETE FROM habitations");
    EXPECT_EQ(banc.appeler("operation").resultat->at("habitation"), nullptr);

    banc.appeler("terminer_operation");
    EXPECT_EQ(banc.appeler("operation").texte, "null");
    EXPECT_EQ(val("SELECT count(*) FROM synchro_lignes WHERE tab = 'operation' AND rid IS NULL"), "1");
}

TEST_F(CommandesCrise, ScenarioKeysFollowTheTerritoryExactly) {
    struct Cas {
        const char* territoire;
        const char* scenario;
        const char* erreur;  // nullptr: accepted
    };
    const Cas cas[] = {
        {"fr", "tornade", "Scénario inconnu : tornade"},
        {"us", "tornade", nullptr},
        {"uk", "submersion", "Scénario inconnu : submersion"},
        {"zz", "submersion", nullptr},  // unknown code counts as France
        {"fr", "Inondation", "Scénario inconnu : Inondation"},
        {"fr", " inondation", "Scénario inconnu :  inondation"},
    };
    for (const auto& k : cas) {
        foyer::ecrire_reglage(foyer->connexion, "territoire", k.territoire);
        banc.appeler("terminer_operation");
        const auto r = banc.appeler("demarrer_operation", {{"scenario", k.scenario}});
        if (k.erreur) {
            EXPECT_EQ(r.erreur, k.erreur) << k.territoire << " " << k.scenario;
            EXPECT_EQ(val("SELECT count(*) FROM operation"), "0");
        } else {
            EXPECT_FALSE(r.erreur) << *r.erreur;
        }
    }
    // A stored key that another territory lists keeps that list's title; none gives the fallback.
    foyer::ecrire_reglage(foyer->connexion, "territoire", "fr");
    foyer->connexion.executer("INSERT INTO operation (id, scenario) VALUES (1, 'tornade')");
    EXPECT_EQ(banc.appeler("operation").resultat->at("titre"), "Tornado");
    foyer->connexion.executer("UPDATE operation SET scenario = 'meteore'");
    EXPECT_EQ(banc.appeler("operation").resultat->at("titre"), "Scénario inconnu");
    foyer::ecrire_reglage(foyer->connexion, "territoire", "uk");
    EXPECT_EQ(banc.appeler("operation").resultat->at("titre"), "Unknown scenario");
}

TEST_F(CommandesCrise, UnknownPlaceBadArgumentsAndLockedVaultAreRefused) {
    auto r = banc.appeler("demarrer_operation", {{"scenario", "inondation"}, {"habitationId", 9}});
    EXPECT_EQ(r.erreur, "Lieu d'habitation introuvable.");
    EXPECT_EQ(val("SELECT count(*) FROM operation"), "0");
    EXPECT_TRUE(banc.appeler("demarrer_operation", {{"scenario", 3}}).erreur);
    EXPECT_TRUE(banc.appeler("reflexes", nlohmann::json::object()).erreur);

    foyer->installer_provisoire();
    EXPECT_EQ(banc.appeler("demarrer_operation", {{"scenario", "inondation"}}).erreur,
              "Données personnelles verrouillées : déverrouillez Tarvik.");
}

TEST_F(CommandesCrise, ReflexSheetSplitsInstructionsByTheHouseholdsConditions) {
    // No member, no place: member and place conditions hold, "seul" does not.
    auto fiche = *banc.appeler("reflexes", {{"scenario", "coupure"}, {"habitationId", nullptr}}).resultat;
    auto conditions = [](const nlohmann::json& liste) {
        std::set<std::string> s;
        for (const auto& c : liste) s.insert(c["condition"].get<std::string>());
        return s;
    };
    const std::set<std::string> du_foyer{"enfants",     "traitements", "animaux",
                                         "appartement", "combustion",  "groupe-electrogene",
                                         "combustion-ou-groupe", "puits"};
    for (const auto& k : du_foyer) EXPECT_TRUE(conditions(fiche["consignes"]).count(k)) << k;
    EXPECT_TRUE(fiche["ecartees"].empty());
    for (const auto& c : fiche["consignes"]) {
        EXPECT_NE(c["phase"], "avant");
        EXPECT_TRUE(c["scenario"] == "socle" || c["scenario"] == "coupure");
    }
    const auto ordonnee = nlohmann::ordered_json::parse(
        banc.appeler("reflexes", {{"scenario", "coupure"}, {"habitationId", nullptr}}).texte);
    EXPECT_EQ(ordonnee["consignes"][0].dump(),
              R"j({"scenario":"socle","cle":"ecouter","phase":"pendant","texte":"Écouter la radio et suivre les consignes des autorités","source":{"document":"tarvik-preparation","libelle":"Tarvik, fiches de préparation","page":20,"article":null},"condition":"toujours"})j");

    // One adult in a house without combustion heating, generator or well.
    foyer->connexion.executer("INSERT INTO membres (prenom, categorie, annee_naissance) VALUES ('Léa', 'adulte', 1990)");
    fiche = *banc.appeler("reflexes", {{"scenario", "coupure"}, {"habitationId", 1}}).resultat;
    EXPECT_EQ(conditions(fiche["ecartees"]), du_foyer);
    EXPECT_EQ(conditions(fiche["consignes"]), (std::set<std::string>{"toujours"}));

    // A key that names no scenario gives the common instructions only.
    fiche = *banc.appeler("reflexes", {{"scenario", "inconnu"}}).resultat;
    for (const auto& c : fiche["consignes"]) EXPECT_EQ(c["scenario"], "socle");
}

TEST_F(CommandesCrise, ResourcesDuringAnOperationFollowItsWindow) {
    const auto fenetre = [&] { return banc.appeler("ressources").resultat->at("fenetre_jours").get<int>(); };
    EXPECT_EQ(fenetre(), 7) << "no operation";
    banc.appeler("demarrer_operation", {{"scenario", "inondation"}, {"habitationId", 1}});
    EXPECT_EQ(fenetre(), 1) << "first day";
    foyer->connexion.executer("UPDATE operation SET debut = datetime('now', '-6 days', '-1 hours')");
    EXPECT_EQ(fenetre(), 7);
    foyer->connexion.executer("UPDATE operation SET debut = datetime('now', '-30 days')");
    EXPECT_EQ(fenetre(), 7);
    foyer->connexion.executer("UPDATE operation SET debut = datetime('now', '-2 days')");
    EXPECT_EQ(fenetre(), 3);

    foyer->connexion.executer(R"(
INSERT INTO membres (prenom, categorie, annee_naissance) VALUES ('Léa', 'adulte', 1985);
INSERT INTO stock_articles (id, categorie, nom, quantite, unite, emplacement, peremption, litres_par_unite, kcal_par_unite)
VALUES (1, 'eau', 'Bidon', 10, 'L', '', date('now', '+30 days'), NULL, NULL),
  (2, 'eau', 'Bouteilles', 6, 'bouteille', '', date('now', '+10 days'), 1.5, NULL),
  (3, 'eau', 'Vieux bidon', 3, 'L', '', date('now', '-1 days'), NULL, NULL),
  (4, 'eau', 'Sans date', 2, 'L', '', NULL, NULL, NULL),
  (5, 'eau', 'Gourdes', 2, 'gourde', '', date('now', '+5 days'), NULL, NULL),
  (6, 'nourriture', 'Riz', 2, 'kg', '', date('now', '+100 days'), NULL, 3500);)");
    const auto lignes = [&] {
        std::string s;
        const auto bilan = *banc.appeler("ressources").resultat;
        for (const auto& l : bilan.at("articles"))
            s += l["article"]["nom"].get<std::string>() + (l["en_premier"].get<bool>() ? " premier" : "") +
                 (l["perime"].get<bool>() ? " perime" : "") +
                 (l["jours_pour_le_foyer"].is_null() ? "" : " foyer") +
                 (l["jours_au_rythme"].is_null() ? "" : " rythme") + "|";
        return s;
    };
    // The expired one is not first; the next in order is. An article without
    // a date is neither; one of unknown content covers no day.
    EXPECT_EQ(lignes(),
              "Vieux bidon perime foyer|Gourdes premier|Bouteilles foyer|Bidon foyer|Sans date foyer|Riz premier foyer|");
    auto b = *banc.appeler("ressources").resultat;
    EXPECT_TRUE(b["jours_eau_au_rythme"].is_null());
    EXPECT_TRUE(b["jours_nourriture_au_rythme"].is_null());
    EXPECT_DOUBLE_EQ(b["autonomie"]["litres_eau"].get<double>(), 24.0);

    foyer->connexion.executer(
        "INSERT INTO consommations (article_id, le, quantite) VALUES (1, date('now', '-1 days'), 2), "
        "(1, date('now', '-5 days'), 50)");  // before the window: not counted
    const auto r = banc.appeler("ressources");
    b = *r.resultat;
    EXPECT_DOUBLE_EQ(b["litres_consommes"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(b["kcal_consommees"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(b["jours_eau_au_rythme"].get<double>(), 36.0);  // 24 L at 2 L in 3 days
    const auto bidon = b["articles"][3];
    EXPECT_EQ(bidon["article"]["nom"], "Bidon");
    EXPECT_DOUBLE_EQ(bidon["consomme"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(bidon["jours_au_rythme"].get<double>(), 15.0);
    EXPECT_TRUE(bidon["inventaire"].is_null());
    EXPECT_EQ(r.texte.substr(0, 14), R"({"autonomie":{)");
    const auto ordonne = nlohmann::ordered_json::parse(r.texte);
    const auto cles = [](const nlohmann::ordered_json& objet) {
        std::string s;
        for (const auto& [cle, valeur] : objet.items()) s += cle + " ";
        return s;
    };
    EXPECT_EQ(cles(ordonne), "autonomie fenetre_jours litres_consommes kcal_consommees jours_eau_au_rythme "
                             "jours_nourriture_au_rythme articles ");
    EXPECT_EQ(cles(ordonne["autonomie"]), "personnes litres_eau jours_eau hypothese_eau litres_eau_par_jour kcal "
                                          "jours_nourriture kcal_par_jour articles_sans_kcal ");
    EXPECT_EQ(cles(ordonne["articles"][3]), "article consomme jours_au_rythme jours_pour_le_foyer en_premier perime inventaire ");
}

}  // namespace
}  // namespace tarvik::app
