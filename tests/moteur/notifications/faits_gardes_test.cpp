// The household facts kept between requests: on the benchmark households
// (built smaller) the board, the home figures and every place's review
// answer exactly what was recorded before the facts were kept, whether they
// are read afresh or kept; and no write to a table they come from leaves a
// kept answer behind a fresh one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include <unistd.h>

#include "moteur/foyer/membres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/schema.h"
#include "moteur/notifications/alertes.h"
#include "moteur/notifications/magasin.h"
#include "moteur/objets/bilan_equipement.h"
#include "moteur/objets/equipements_lieu.h"
#include "moteur/objets/quantites.h"
#include "moteur/preparation/etat_general.h"
#include "moteur/preparation/revue.h"
#include "tests/bancs/foyers_banc.h"
#include "tests/bancs/sites_banc.h"
#include "tests/kit/horloge_sql.h"
#include "tests/kit/chemins.h"

namespace tarvik::notifications {
namespace {

using json = nlohmann::ordered_json;

const std::filesystem::path fichier_reponses = std::filesystem::path(tarvik::test::donnees_test()) / "notifications" /
                                               "reponses_foyers_banc.json";

class FaitsGardes : public ::testing::Test {
protected:
    test::HorlogeSql horloge_{"2026-03-10 09:30:00"};
    const std::optional<std::vector<preparation::SiteRisque>> sites_ = bancs::sites_banc();
    const foyer::ServicesObjetsLieu services_ = objets::services_objets_lieu();

    json tableau(base::Connexion& c) {
        ReglagesMoteurNotifications r;
        r.horloge = &horloge_;
        r.revue_preparation = preparation::revues_des_lieux(sites_, std::nullopt, std::nullopt, nullptr, horloge_);
        const auto resultat = calculer_notifications(c, r);
        json j = {{"alertes", alertes_en_json(resultat.alertes)}, {"rappels", json::array()},
                  {"operation_active", resultat.operation_active}, {"foyer_renseigne", resultat.foyer_renseigne}};
        for (const auto& rappel : resultat.rappels) j["rappels"].push_back(rappel_en_json(rappel));
        return j;
    }
    json accueil(base::Connexion& c) {
        return preparation::etat_general_json(
            preparation::calculer_etat_general(c, sites_, std::nullopt, std::nullopt, &services_, horloge_));
    }
    json revues(base::Connexion& c) {
        json j = json::array();
        auto lieux = c.preparer("SELECT id FROM habitations ORDER BY id");
        while (lieux.pas())
            j.push_back(preparation::bilan_preparation_json(preparation::verifier_preparation(
                c, lieux.entier(0), sites_, std::nullopt, std::nullopt, nullptr, horloge_)));
        return j;
    }
    json reponses(base::Connexion& c) { return {{"tableau", tableau(c)}, {"accueil", accueil(c)}, {"revues", revues(c)}}; }

    // Fresh (nothing kept), then kept twice: all three the same.
    json reponses_fraiches_et_gardees(base::Connexion& c) {
        c.oublier_memoires();
        const auto fraiches = reponses(c);
        EXPECT_EQ(reponses(c), fraiches);
        EXPECT_EQ(reponses(c), fraiches);
        return fraiches;
    }
};

TEST_F(FaitsGardes, BenchmarkHouseholdsAnswerAsRecorded) {
    json obtenues;
    {
        auto c = bancs::foyer_notifications(700, 200, 40);
        obtenues["foyer_notifications"] = reponses_fraiches_et_gardees(c);
    }
    {
        auto c = bancs::foyer_etat_general(700, 200);
        obtenues["foyer_etat_general"] = reponses_fraiches_et_gardees(c);
    }
    {
        auto c = bancs::foyer_10_lieux(700, 200);
        obtenues["foyer_10_lieux"] = reponses_fraiches_et_gardees(c);
    }
    if (std::getenv("TARVIK_ENREGISTRER_REPONSES")) {
        std::ofstream(fichier_reponses) << obtenues.dump(1) << '\n';
        GTEST_SKIP() << "recorded " << fichier_reponses;
    }
    std::ifstream entree(fichier_reponses);
    ASSERT_TRUE(entree) << fichier_reponses;
    const auto attendues = json::parse(entree);
    for (const auto& [foyer, reponses] : attendues.items())
        for (const auto& [page, reponse] : reponses.items())
            EXPECT_TRUE(obtenues[foyer][page] == reponse) << foyer << " / " << page;
}

// A single place's review reads only the main places' objects through the
// facts and its own expiry dates itself: every place of the benchmark
// households answers as its review on the whole household's facts does,
// at a day when some expiry dates are past and one when others are near.
TEST_F(FaitsGardes, OnePlacesReviewAnswersAsWithTheWholeHouseholdsFacts) {
    const std::vector<std::function<base::Connexion()>> foyers = {
        [] { return bancs::foyer_notifications(700, 200, 40); },
        [] { return bancs::foyer_etat_general(700, 200); },
        [] { return bancs::foyer_10_lieux(700, 200); },
        // No stock: the main place's objects are the only resources.
        [] { return bancs::foyer_10_lieux(700, 0); },
    };
    const preparation::CoucheRisques couche(sites_);
    for (const auto* jour : {"2026-03-10 09:30:00", "2026-10-25 08:00:00"}) {
        horloge_.regler_ms(test::ms_utc(jour));
        for (const auto& construire : foyers) {
            auto c = construire();
            auto lieux = c.preparer("SELECT id FROM habitations ORDER BY id");
            while (lieux.pas()) {
                const auto id = lieux.entier(0);
                const auto seule = preparation::bilan_preparation_json(
                    preparation::verifier_preparation(c, id, sites_, std::nullopt, std::nullopt, nullptr, horloge_));
                const auto tous = preparation::lire_foyer_revue(c, nullptr, horloge_);
                const auto avec_tous = preparation::bilan_preparation_json(preparation::verifier_preparation(
                    c, id, *tous, couche, std::nullopt, std::nullopt, nullptr, horloge_));
                EXPECT_TRUE(seule == avec_tous) << jour << ", place " << id;
            }
            EXPECT_FALSE(preparation::lire_foyer_revue(c, nullptr, horloge_, ObjetsDesFaits::lieux_principaux)->objets);
        }
    }
}

// The board's reviews, for its priority count, leave out the findings on
// the objects' expiry dates (which the count leaves out) and nothing else.
TEST_F(FaitsGardes, TheBoardsReviewsLeaveOutOnlyTheObjectExpiryFindings) {
    auto c = bancs::foyer_notifications(700, 200, 40);
    const auto seam = preparation::revues_des_lieux(sites_, std::nullopt, std::nullopt, nullptr, horloge_);
    const preparation::CoucheRisques couche(sites_);
    const auto faits = faits_foyer_memorises(c, nullptr, false, horloge_);
    std::size_t laissees = 0;
    for (std::int64_t id = 1; id <= 4; ++id) {
        auto entieres = preparation::verifier_preparation(c, id, *faits, couche, std::nullopt, std::nullopt, nullptr,
                                                          horloge_)
                            .recommandations;
        laissees += std::erase_if(entieres, [](const objets::Recommandation& r) {
            return r.cle == "objets-perimes" || r.cle == "objets-peremptions";
        });
        EXPECT_EQ(objets::recommandations_en_json(seam(c, id, *faits)), objets::recommandations_en_json(entieres))
            << id;
    }
    EXPECT_EQ(laissees, 4u);
}

// The home's facts and a single place's review read less of each object
// than the board's (no upkeep, in-service date, purchase state or
// warranty): on a household where every such field is set somewhere, each
// place's review, the equipment review and the expiry counts answer the
// same on both reads.
TEST_F(FaitsGardes, TheHomesNarrowerObjectReadAnswersAsTheRulesRead) {
    auto c = bancs::foyer_etat_general(700, 200);
    c.executer(
        "UPDATE objets SET mis_en_service_le = '2024-02-01', entretien_mois = 3, entretien_le = '2025-11-20',"
        " garantie_mois = 6, etat_achat = 'occasion' WHERE id % 3 = 0;"
        "UPDATE objets SET entretien_mois = 1, etat_achat = 'neuf' WHERE id % 3 = 1;");
    const auto accueil = preparation::lire_foyer_revue(c, &services_, horloge_);
    auto regles = lire_faits_foyer(c, *accueil->habitations, foyer::charger_membres(c), horloge_);
    regles.habitations = accueil->habitations;
    ASSERT_EQ(regles.objets->size(), accueil->objets->size());
    const auto avec_entretien = [](const FaitsFoyer& f) {
        return std::count_if(f.objets->begin(), f.objets->end(), [](const objets::Objet& o) { return o.entretien_mois; });
    };
    ASSERT_GT(avec_entretien(regles), 0);
    ASSERT_EQ(avec_entretien(*accueil), 0);

    const preparation::CoucheRisques couche(sites_);
    for (const auto& lieu : *accueil->habitations) {
        const auto sur = [&](const preparation::FoyerRevue& faits) {
            return preparation::bilan_preparation_json(preparation::verifier_preparation(
                c, *lieu.id, faits, couche, std::nullopt, std::nullopt, &services_, horloge_));
        };
        EXPECT_TRUE(sur(*accueil) == sur(regles)) << "place " << *lieu.id;
    }
    const auto equipement = [&](const preparation::FoyerRevue& faits) {
        return objets::bilan_equipement_en_json(objets::evaluer_equipement(c, faits.membres, *faits.objets, faits.articles));
    };
    EXPECT_EQ(equipement(*accueil), equipement(regles));
    EXPECT_EQ(objets::jours_avant_peremptions(*accueil->objets, 30, horloge_),
              objets::jours_avant_peremptions(*regles.objets, 30, horloge_));
    EXPECT_EQ(autonomie_foyer_en_json(accueil->autonomie), autonomie_foyer_en_json(regles.autonomie));

    // A single place's review reads the reviews' share of the main places' objects too.
    const auto du_tableau = preparation::lire_foyer_revue(c, nullptr, horloge_);
    for (const auto& lieu : *accueil->habitations) {
        const auto seule = preparation::bilan_preparation_json(
            preparation::verifier_preparation(c, *lieu.id, sites_, std::nullopt, std::nullopt, nullptr, horloge_));
        const auto avec_tous = preparation::bilan_preparation_json(preparation::verifier_preparation(
            c, *lieu.id, *du_tableau, couche, std::nullopt, std::nullopt, nullptr, horloge_));
        EXPECT_TRUE(seule == avec_tous) << "place " << *lieu.id;
    }
}

// Every table a kept fact may come from: a change to any row of it,
// whatever wrote it (an UPDATE, an emptying DELETE and the triggers it
// sets off), and the next answers are those read afresh.
TEST_F(FaitsGardes, ARowChangedInAnyTableOfTheFactsShowsAtTheNextAnswer) {
    auto c = bancs::foyer_etat_general(60, 20);
    c.executer(
        "INSERT INTO plans_crise (habitation_id, scenario, abri) VALUES (1, 'inondation', 'Étage');"
        "INSERT INTO consommations (article_id, le, quantite) VALUES (3, date('now', '-1 days'), 2);"
        "INSERT INTO taches (habitation_id, scenario, cle, texte, fait_le) VALUES (1, 'socle', 'x', 'X', '2026-01-01');"
        "PRAGMA foreign_keys = OFF;");
    const auto hors = foyer::schema::tables_hors_faits();
    std::vector<std::string> tables;
    {
        auto r = c.preparer("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                            "AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name");
        while (r.pas())
            if (std::find(hors.begin(), hors.end(), r.texte(0)) == hors.end()) tables.push_back(r.texte(0));
    }
    const auto generation = [&] { return faits_foyer_memorises(c, nullptr, false, horloge_)->generation; };
    const auto pages = [&] { return json{{"tableau", tableau(c)}, {"accueil", accueil(c)}}; };
    std::size_t lues = 0;
    for (const auto& table : tables) {
        const auto nom = "\"" + table + "\"";
        auto n = c.preparer("SELECT count(*) FROM " + nom);
        n.pas();
        if (n.entier(0) == 0) continue;
        ++lues;
        pages();
        const auto avant = generation();
        ASSERT_EQ(generation(), avant) << table;
        c.executer("SAVEPOINT essai");
        c.executer("UPDATE " + nom + " SET rowid = rowid WHERE rowid = (SELECT min(rowid) FROM " + nom + ")");
        EXPECT_NE(generation(), avant) << table << ": an UPDATE left the facts kept";
        c.executer("RELEASE essai");
        const auto apres_update = generation();
        EXPECT_NE(apres_update, avant) << table;
        // Emptied at once: the kept answers must be the fresh ones.
        c.executer("SAVEPOINT essai");
        try {
            c.executer("DELETE FROM " + nom);
        } catch (const Erreur&) {
            c.executer("ROLLBACK TO essai; RELEASE essai");
            continue;  // a guard of the table refuses it: nothing changed
        }
        c.executer("RELEASE essai");
        const auto gardees = pages();
        EXPECT_NE(generation(), apres_update) << table << ": emptying it left the facts kept";
        c.oublier_memoires();
        EXPECT_EQ(gardees, pages()) << table;
    }
    EXPECT_GT(lues, 10u);
}

// A change undone by a rollback: what was read inside the transaction is
// not kept, since the change counts cannot go back with the rows.
TEST_F(FaitsGardes, FactsReadInsideATransactionThatRollsBackAreNotKept) {
    auto c = bancs::foyer_notifications(60, 20, 5);
    const auto avant = tableau(c);
    c.executer("BEGIN; UPDATE objets SET peremption = '2026-03-01';");
    const auto dedans = tableau(c);
    EXPECT_NE(dedans, avant);
    c.executer("ROLLBACK");
    EXPECT_EQ(tableau(c), avant);
}

// Another connection's commit shows through the data version.
TEST_F(FaitsGardes, AnotherConnectionsCommitShowsAtTheNextAnswer) {
    const auto fichier = std::filesystem::temp_directory_path() / ("tarvik-faits-gardes-" + std::to_string(::getpid()));
    std::filesystem::remove(fichier);
    {
        auto c = base::Connexion::ouvrir(fichier, base::Connexion::Acces::lecture_ecriture_creation);
        foyer::preparer_base_foyer(c);
        c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Léa', 'adulte')");
        auto autre = base::Connexion::ouvrir(fichier, base::Connexion::Acces::lecture_ecriture_creation);
        const auto avant = tableau(c);
        autre.executer("INSERT INTO stock_articles (categorie, nom, quantite, unite, peremption) VALUES "
                       "('nourriture', 'Riz', 2, 'kg', '2026-03-01')");
        const auto apres = tableau(c);
        EXPECT_NE(apres, avant);
        c.oublier_memoires();
        EXPECT_EQ(apres, tableau(c));
    }
    std::filesystem::remove(fichier);
}

}  // namespace
}  // namespace tarvik::notifications

namespace tarvik::notifications {
namespace {

// The reminders are kept between answers too: each of their writers, a
// rollback, another connection's commit and the clock show at the next
// board, which is always the one read afresh.
TEST_F(FaitsGardes, EveryReminderChangeAndTheClockShowAtTheNextBoard) {
    const auto fichier = std::filesystem::temp_directory_path() / ("tarvik-rappels-gardes-" + std::to_string(::getpid()));
    std::filesystem::remove(fichier);
    {
        auto c = base::Connexion::ouvrir(fichier, base::Connexion::Acces::lecture_ecriture_creation);
        foyer::preparer_base_foyer(c);
        c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Léa', 'adulte')");
        RappelNotification nouveau;
        nouveau.titre = "Vérifier la radio";
        nouveau.echeance = "2026-03-10 10:00:00";
        nouveau.recurrence = Recurrence::quotidienne;
        const auto id = enregistrer_rappel(c, nouveau);
        auto autre = base::Connexion::ouvrir(fichier, base::Connexion::Acces::lecture_ecriture_creation);

        // The rolled back change shows inside its transaction only.
        const std::vector<std::pair<std::string, std::function<void()>>> changements = {
            {"an hour later", [&] { horloge_.avancer_minutes(60); }},
            {"saved again", [&] {
                 auto r = nouveau;
                 r.id = id;
                 r.titre = "Vérifier la radio et les piles";
                 enregistrer_rappel(c, r);
             }},
            {"switched off", [&] { basculer_rappel(c, id, false); }},
            {"switched on", [&] { basculer_rappel(c, id, true); }},
            {"done", [&] { valider_rappel(c, id); }},
            {"rolled back", [&] {
                 const auto hors = tableau(c);
                 c.executer("BEGIN");
                 c.executer("UPDATE notifications_rappels SET titre = 'Annulé'");
                 EXPECT_NE(tableau(c), hors);
                 c.executer("ROLLBACK");
                 EXPECT_EQ(tableau(c), hors);
                 horloge_.avancer_minutes(1);
             }},
            {"another connection", [&] {
                 autre.executer("UPDATE notifications_rappels SET echeance = '2026-03-09 08:00:00'");
             }},
            {"emptied", [&] { c.executer("DELETE FROM notifications_rappels"); }},
            {"added again", [&] { enregistrer_rappel(c, nouveau); }},
            {"deleted", [&] { supprimer_rappel(c, lister_rappels(c).front().id.value()); }},
        };
        auto avant = tableau(c);
        for (const auto& [quoi, changer] : changements) {
            changer();
            const auto gardee = tableau(c);
            EXPECT_NE(gardee, avant) << quoi;
            c.oublier_memoires();
            EXPECT_EQ(gardee, tableau(c)) << quoi;
            avant = gardee;
        }
    }
    std::filesystem::remove(fichier);
}

// A change that alters which checklist rows apply: the first board, home
// figures or review after it brings the checklists up to date before it
// reads the facts, which are then kept, not read again at the next request.
TEST_F(FaitsGardes, TheFirstAnswerAfterAChangeUpdatesTheChecklistsBeforeReadingTheFacts) {
    auto c = bancs::foyer_etat_general(60, 20);
    const auto taches = [&] {
        auto r = c.preparer("SELECT count(*) FROM taches");
        r.pas();
        return r.entier(0);
    };
    using Page =
        std::tuple<std::string, std::function<json()>, const foyer::ServicesObjetsLieu*, bool, ObjetsDesFaits>;
    const std::vector<Page> pages = {
        {"board", [&] { return tableau(c); }, nullptr, false, ObjetsDesFaits::tous},
        {"home figures", [&] { return accueil(c); }, &services_, true, ObjetsDesFaits::tous},
        {"one place's review", [&] {
             return preparation::bilan_preparation_json(
                 preparation::verifier_preparation(c, 2, sites_, std::nullopt, std::nullopt, nullptr, horloge_));
         }, nullptr, true, ObjetsDesFaits::lieux_principaux},
    };
    for (const auto& [page, repondre, services, avec_lieux, lus] : pages) {
        const auto generation = [&, services = services, avec_lieux = avec_lieux, lus = lus] {
            return faits_foyer_memorises(c, services, avec_lieux, horloge_, lus)->generation;
        };
        repondre();
        const auto gardee = generation();
        c.executer("UPDATE habitations SET chauffage_combustion = 1 - chauffage_combustion");
        const auto avant = taches();
        const auto premiere = repondre();
        EXPECT_NE(taches(), avant) << page << ": no checklist row moved";
        EXPECT_EQ(repondre(), premiere) << page;
        // Each read of the facts takes the next number.
        EXPECT_EQ(generation(), gardee + 1) << page << ": the facts were read more than once";
    }
}

}  // namespace
}  // namespace tarvik::notifications
