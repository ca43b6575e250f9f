#include "moteur/objets/quantites.h"

#include <gtest/gtest.h>

#include <tuple>

#include "moteur/foyer/habitations.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/stockage.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::objets {
namespace {

using tarvik::test::message_de;
using tarvik::test::sans_erreur;

const auto& horloge = test::horloge_objets;
using Quantites = test::FoyerAvecLieux;

TEST_F(Quantites, BulkKindsStoreStartedUnitsAndTheLastOnesLevel) {
    struct Cas {
        const char* genre;
        double demande;
        double quantite;
        std::optional<double> remplissage;
    };
    const Cas cas[] = {
        {"jerrican", 2.5, 3, 50}, {"jerrican", 3, 3, std::nullopt}, {"jerrican", 0.25, 1, 25},
        {"jerrican", 0, 0, std::nullopt}, {"jerrican", 1.0004, 2, 0}, {"lampe-torche", 2.5, 2.5, std::nullopt},
    };
    for (const auto& k : cas) {
        const auto id = nouveau(k.genre, [](Objet& o) { o.remplissage = 40; });
        ajuster_quantite_objet(c_, id, k.genre, k.demande);
        const auto o = lire_objet(c_, id);
        EXPECT_EQ(o.quantite, k.quantite) << k.genre << " " << k.demande;
        EXPECT_EQ(o.remplissage, k.remplissage) << k.genre << " " << k.demande;
        EXPECT_NEAR(quantite_effective(o), k.demande, 0.001) << k.genre;
    }
}

TEST_F(Quantites, RemovalAndPutBack) {
    const auto torche = nouveau("lampe-torche");
    EXPECT_EQ(message_de([&] { marquer_objet_retire(c_, torche, "Perdu", horloge); }),
              "motif de retrait inconnu : Perdu");
    EXPECT_EQ(message_de([&] { marquer_objet_retire(c_, 999, "perdu", horloge); }), "Objet introuvable : 999");
    marquer_objet_retire(c_, torche, "perdu", horloge);
    auto o = lire_objet(c_, torche);
    EXPECT_EQ(o.retire_le, "2024-06-15");
    EXPECT_EQ(o.motif_retrait, "perdu");
    EXPECT_EQ(o.piece_uid, cuisine_);
    EXPECT_EQ(message_de([&] { marquer_objet_retire(c_, torche, "autre", horloge); }),
              "Cet objet a été retiré : remettez-le d'abord.");

    // The kitchen goes from the plan while the torch is out of service.
    auto h = foyer::exiger_habitation(c_, maison_);
    h.amenagement.pieces.erase(h.amenagement.pieces.begin());
    foyer::ecrire_habitation(c_, h, nullptr, horloge);
    remettre_objet_en_place(c_, torche);
    o = lire_objet(c_, torche);
    EXPECT_EQ(o.retire_le, std::nullopt);
    EXPECT_EQ(o.motif_retrait, "");
    EXPECT_EQ(o.piece_uid, "");
    EXPECT_EQ(message_de([&] { remettre_objet_en_place(c_, torche); }), sans_erreur);  // already in service

    const auto eolienne = nouveau("eolienne", [](Objet& o) { o.piece_uid = "toit"; });
    marquer_objet_retire(c_, eolienne, "hors-service", horloge);
    remettre_objet_en_place(c_, eolienne);
    EXPECT_EQ(lire_objet(c_, eolienne).piece_uid, "toit");
}

TEST_F(Quantites, ReserveMovementsAreCheckedInOrder) {
    struct Cas {
        CaseInventaire case_inventaire;
        double quantite;
        const char* attendu;  // the format, or the refusal
    };
    const Cas cas[] = {
        {{maison_, "lampe-torche", ""}, -1, "Cet objet ne se décompte pas."},
        {{maison_, "piles", "aa"}, 0, "Quantité invalide."},
        {{maison_, "piles", "aa"}, -1, "Quantité invalide."},
        {{999, "piles", "aa"}, 1, "Lieu introuvable."},
        {{maison_, "piles", "inconnu"}, 1e-12, "aa"},
        {{maison_, "piles", "aaa"}, 1, "aaa"},
        {{maison_, "comprimes-iode", "x"}, 1, ""},
    };
    for (const auto& k : cas) {
        std::string sortie;
        const auto message = message_de([&] { sortie = sortir_de_reserve(c_, k.case_inventaire, k.quantite); });
        EXPECT_EQ(message == sans_erreur ? sortie : message, k.attendu) << k.case_inventaire.genre;
    }
}

TEST_F(Quantites, ExpiriesSoonestFirstWithEstimatesMarked) {
    const auto boite = nouveau("conserves", [](Objet& o) { o.peremption = "2024-06-20"; });
    const auto riz = nouveau("aliments-secs", [](Objet& o) {
        o.format = "riz";
        o.acquis_le = "2022-06-20";  // kept 24 months: estimated 2024-06-20
    });
    const auto passee = nouveau("conserves", [&](Objet& o) {
        o.peremption = "2024-01-01";
        o.piece_uid = cave_;
    });
    nouveau("conserves", [](Objet& o) { o.peremption = "2024-08-01"; });   // beyond the horizon
    const auto retiree = nouveau("conserves", [](Objet& o) { o.peremption = "2024-06-01"; });
    marquer_objet_retire(c_, retiree, "consomme", horloge);

    const auto lignes = peremptions_objets(c_, 5, horloge);
    ASSERT_EQ(lignes.size(), 3u);
    EXPECT_EQ(lignes[0].objet_id, passee);
    EXPECT_EQ(lignes[0].jours_restants, -166);
    EXPECT_EQ(lignes[0].piece_usage, "cave");
    EXPECT_EQ(lignes[1].objet_id, boite);  // same day as the rice: id order kept
    EXPECT_FALSE(lignes[1].estimee);
    EXPECT_EQ(lignes[1].piece_nom, "Cuisine");
    EXPECT_EQ(lignes[1].lieu, "Maison");
    EXPECT_EQ(lignes[2].objet_id, riz);
    EXPECT_TRUE(lignes[2].estimee);
    EXPECT_EQ(lignes[2].peremption, "2024-06-20");
    const auto j = peremption_en_json(lignes[2]);
    std::vector<std::string> cles;
    for (const auto& [cle, v] : j.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"objet_id", "habitation_id", "lieu", "piece_uid", "piece_nom",
                                               "piece_usage", "genre", "nom", "quantite", "peremption", "estimee",
                                               "jours_restants"}));
    EXPECT_EQ(peremptions_objets(c_, 0, horloge).size(), 1u);  // the past one only
}

TEST_F(Quantites, ConsumptionGroupsOfTheMainPlace) {
    nouveau("eau", [](Objet& o) {
        o.quantite = 10;
        o.volume_l = 1.5;
    });
    nouveau("eau", [](Objet& o) {
        o.quantite = 5;
        o.volume_l = 6;
        o.nom = " Bidon ";
        o.peremption = "2025-01-01";
    });
    nouveau("eau", [&](Objet& o) { o.habitation_id = chalet_; o.piece_uid = ""; });  // not the main place
    const auto pates = nouveau("aliments-secs", [](Objet& o) {
        o.format = "pates";
        o.nom = "Pâtes";
    });
    marquer_objet_retire(c_, pates, "consomme", horloge);
    c_.executer("INSERT INTO objets_consommations (habitation_id, genre, format, le, quantite) VALUES"
                " (" + std::to_string(maison_) + ", 'eau', 'bouteille', date('now'), 2),"
                " (" + std::to_string(maison_) + ", 'eau', 'bouteille', date('now', '-40 days'), 7),"
                " (" + std::to_string(maison_) + ", 'conserves', '', date('now', '-1 days'), 3),"
                " (" + std::to_string(chalet_) + ", 'conserves', '', date('now'), 9)");

    const auto lignes = rythmes_consommation(c_, 30);
    ASSERT_EQ(lignes.size(), 2u);  // removed pasta alone makes no group
    const auto& conserves = lignes[0];  // known from its take-outs only
    EXPECT_EQ(conserves.genre, "conserves");
    EXPECT_EQ(conserves.format, "");
    EXPECT_EQ(conserves.article.quantite, 0);
    EXPECT_EQ(conserves.article.nom, "");
    EXPECT_EQ(conserves.article.kcal_par_unite, std::nullopt);
    EXPECT_EQ(conserves.quantite_sortie, 3);
    const auto& eau = lignes[1];
    EXPECT_EQ(eau.genre, "eau");
    EXPECT_EQ(eau.format, "bouteille");
    EXPECT_EQ(eau.article.categorie, "eau");
    EXPECT_EQ(eau.article.quantite, 15);
    EXPECT_EQ(eau.article.litres_par_unite, 3);
    EXPECT_EQ(eau.article.nom, "");  // two names: none in common
    EXPECT_EQ(eau.article.peremption, "2025-01-01");
    EXPECT_EQ(eau.quantite_sortie, 2);

    for (const auto& l : rythmes_consommation(c_, 0)) EXPECT_EQ(l.quantite_sortie, 0) << l.genre;
}

TEST_F(Quantites, ConsumptionGroupsFromLoadedObjectsMatchTheDatabaseOnes) {
    nouveau("eau", [](Objet& o) { o.quantite = 4; });
    const auto pates = nouveau("aliments-secs", [](Objet& o) {
        o.format = "pates";
        o.nom = "Pâtes";
        o.kcal = 3500;
    });
    marquer_objet_retire(c_, pates, "consomme", horloge);
    const auto memes = [&](const char* cas) {
        const auto attendu = rythmes_consommation(c_, 30);
        const auto lu = rythmes_consommation(c_, 30, foyer::charger_habitations(c_), charger_objets(c_, std::nullopt, false));
        ASSERT_EQ(lu.size(), attendu.size()) << cas;
        for (std::size_t i = 0; i < lu.size(); ++i) {
            EXPECT_EQ(lu[i].genre, attendu[i].genre) << cas;
            EXPECT_EQ(lu[i].format, attendu[i].format) << cas;
            const auto &a = lu[i].article, &b = attendu[i].article;
            EXPECT_EQ(std::tie(a.categorie, a.nom, a.quantite, a.peremption, a.litres_par_unite, a.kcal_par_unite),
                      std::tie(b.categorie, b.nom, b.quantite, b.peremption, b.litres_par_unite, b.kcal_par_unite))
                << cas << " " << lu[i].genre;
            EXPECT_EQ(lu[i].quantite_sortie, attendu[i].quantite_sortie) << cas;
        }
    };
    memes("in service only");
    // Pasta is consumed but none is left in service: the removed packet names the line.
    c_.executer("INSERT INTO objets_consommations (habitation_id, genre, format, le, quantite) VALUES (" +
                std::to_string(maison_) + ", 'aliments-secs', 'pates', date('now'), 1)");
    memes("removed only");
    const auto lignes = rythmes_consommation(c_, 30, foyer::charger_habitations(c_), charger_objets(c_, std::nullopt, false));
    ASSERT_EQ(lignes.size(), 2u);
    EXPECT_EQ(lignes[0].article.nom, "Pâtes");
    EXPECT_EQ(lignes[0].article.kcal_par_unite, 3500);
}

}  // namespace
}  // namespace tarvik::objets
