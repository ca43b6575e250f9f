#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/taches.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/bilan_equipement.h"
#include "moteur/objets/catalogue.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::objets {
namespace {

using Liste = std::vector<std::string>;

class BilanEquipementTest : public test::FoyerAvecLieux {
protected:
    std::int64_t membre(const char* categorie, const char* traitements = "") {
        foyer::Membre m;
        m.prenom = "Lou";
        m.categorie = categorie;
        m.traitements = traitements;
        return foyer::ecrire_membre(c_, m);
    }
    void stock(const char* categorie, const char* nom, double quantite) {
        enregistrer_article_stock(c_, {std::nullopt, categorie, nom, quantite, "unité", ""});
    }
    void conduites(const char* texte) { foyer::ecrire_reglage(c_, "conduites", texte); }

    // The need whose group begins with `premier`, or null.
    static const BesoinEquipement* besoin(const BilanEquipement& bilan, std::string_view premier) {
        for (const auto& b : bilan.besoins)
            if (b.genres.front() == premier) return &b;
        return nullptr;
    }
};

TEST_F(BilanEquipementTest, AllConductsABabyAndAnAnimalGiveEightyFourNeeds) {
    conduites("rester,vehicule,a-pied");
    membre("bebe");
    membre("animal");
    const auto bilan = evaluer_equipement(c_);
    EXPECT_EQ(bilan.conduites, (Liste{"rester", "vehicule", "a-pied"}));
    EXPECT_TRUE(bilan.conduites_choisies);
    EXPECT_EQ(bilan.besoins.size(), 84u);
    for (const char* genre : {"couches", "petits-pots", "lait-infantile", "doudou", "caisse-transport",
                              "nourriture-animaux", "eau", "sacs"}) {
        SCOPED_TRACE(genre);
        EXPECT_NE(besoin(bilan, genre), nullptr);
    }
    // A group opens at its first kind met in catalogue order, listed in group order.
    const auto* energie = besoin(bilan, "batterie-externe");
    ASSERT_NE(energie, nullptr);
    EXPECT_EQ(energie->genres, (Liste{"batterie-externe", "station", "chargeur-solaire", "chargeur-manivelle"}));
    EXPECT_EQ(energie->famille, famille_du_genre("station").value());
    EXPECT_EQ(besoin(bilan, "jerrican"), nullptr);
    EXPECT_NE(besoin(bilan, "carburant"), nullptr);
    for (const auto& b : bilan.besoins) {
        SCOPED_TRACE(b.genres.front());
        EXPECT_FALSE(est_installation_fixe(b.genres.front(), famille_du_genre(b.genres.front()).value_or("")));
        EXPECT_GT(b.importance, 0);
        EXPECT_EQ(b.couvert_par, std::nullopt);
    }
    EXPECT_EQ(bilan.niveau, 0);
    EXPECT_GT(bilan.indispensables, 0u);
    EXPECT_EQ(bilan.indispensables_couverts, 0u);
}

TEST_F(BilanEquipementTest, PeopleGateTheirNeeds) {
    const auto genres = [&] {
        Liste l;
        for (const auto& b : evaluer_equipement(c_).besoins) l.push_back(b.genres.front());
        return l;
    };
    const auto a = [](const Liste& l, const char* g) { return std::find(l.begin(), l.end(), g) != l.end(); };
    auto l = genres();
    for (const char* g : {"couches", "petits-pots", "lait-infantile", "doudou", "caisse-transport", "nourriture-animaux"})
        EXPECT_FALSE(a(l, g)) << g;
    membre("enfant");
    l = genres();
    EXPECT_TRUE(a(l, "doudou"));
    EXPECT_FALSE(a(l, "couches"));
}

TEST_F(BilanEquipementTest, ConductsAreReadInTheirFixedOrderWithoutTrimming) {
    struct Cas {
        std::optional<std::string> reglage;
        Liste attendu;
    };
    const std::vector<Cas> cas{
        {std::nullopt, {"rester", "a-pied"}},
        {"a-pied,rester", {"rester", "a-pied"}},
        {"rester, a-pied", {"rester"}},
        {"a-pied, rester", {"a-pied"}},
        {"a-pied,vehicule,rester", {"rester", "vehicule", "a-pied"}},
        {"vehicule", {"vehicule"}},
        {"rester,rester", {"rester"}},
        {"Rester,voler", {}},
        {"", {}},
        {",", {}},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.reglage.value_or("<absent>"));
        EXPECT_EQ(conduites_du_reglage(k.reglage), k.attendu);
    }

    const auto defaut = evaluer_equipement(c_);
    EXPECT_EQ(defaut.conduites, (Liste{"rester", "a-pied"}));
    EXPECT_FALSE(defaut.conduites_choisies);

    conduites("voler");
    const auto aucune = evaluer_equipement(c_);
    EXPECT_TRUE(aucune.conduites_choisies);
    EXPECT_TRUE(aucune.conduites.empty());
    EXPECT_TRUE(aucune.besoins.empty());
    EXPECT_EQ(aucune.indispensables, 0u);
    EXPECT_EQ(aucune.niveau, 0);
}

TEST_F(BilanEquipementTest, VehicleOnlyReadsTheVehicleLevel) {
    conduites("vehicule");
    const auto bilan = evaluer_equipement(c_);
    EXPECT_EQ(besoin(bilan, "panneau-solaire"), nullptr);
    EXPECT_EQ(besoin(bilan, "detecteur-fumee"), nullptr);
    const auto* kit = besoin(bilan, "kit-voiture");
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->importance, 3);
    EXPECT_EQ(kit->utilite.voiture, 3);
}

TEST_F(BilanEquipementTest, WaterRisksFollowTheTerritory) {
    EXPECT_EQ(risques_du_groupe({"eau"}, foyer::Territoire::france),
              (Liste{"socle", "coupure", "inondation", "seisme", "chaleur", "tempete-hivernale", "ouragan", "nucleaire",
                     "industriel", "submersion", "feu-foret", "volcan", "conflit"}));
    EXPECT_EQ(risques_du_groupe({"eau"}, foyer::Territoire::royaume_uni),
              (Liste{"socle", "coupure", "inondation", "chaleur", "tempete-hivernale", "nucleaire", "industriel",
                     "secheresse", "feu-foret", "conflit"}));

    // The review reads the territory setting; an unknown text counts as France.
    foyer::ecrire_reglage(c_, "territoire", "uk");
    EXPECT_EQ(besoin(evaluer_equipement(c_), "eau")->risques.size(), 10u);
    foyer::ecrire_reglage(c_, "territoire", "mars");
    EXPECT_EQ(besoin(evaluer_equipement(c_), "eau")->risques.size(), 13u);
}

TEST_F(BilanEquipementTest, RisksOfAGroupMergeItsRowWithTheKindsOfEachRiskSocleFirst) {
    // "sacs-sable" has no row of its own: its risks come from the risks that list it.
    EXPECT_EQ(risques_du_groupe({"sacs-sable"}, foyer::Territoire::france), (Liste{"inondation"}));
    // "sifflet" has no "socle"; its row's order is kept before the appended risks.
    EXPECT_EQ(risques_du_groupe({"sifflet"}, foyer::Territoire::etats_unis),
              (Liste{"seisme", "tornade", "inondation", "tsunami"}));
    const auto lampes = risques_du_groupe({"lampe-frontale", "lampe-torche"}, foyer::Territoire::france);
    EXPECT_EQ(lampes.front(), "socle");
    EXPECT_NE(std::find(lampes.begin(), lampes.end(), "violences-urbaines"), lampes.end());  // through lampe-torche
}

TEST_F(BilanEquipementTest, CoverageComesFromObjectsGoBagsAndStocks) {
    nouveau("lanterne");
    nouveau("lampe-dynamo", [](Objet& o) { o.quantite = 0; });
    stock("eau", "Bouteilles", 6);
    stock("nourriture", "Xyzzy", 2);
    stock("medicaments", "Qwerty", 0);
    const auto sac = membre("adulte");
    foyer::ArticleSac present;
    present.membre_id = sac;
    present.nom = "Sifflet";
    present.present = true;
    foyer::ecrire_article_sac(c_, present, test::horloge_objets);

    auto bilan = evaluer_equipement(c_);
    EXPECT_EQ(besoin(bilan, "lampe-frontale")->couvert_par, "lanterne");
    EXPECT_EQ(besoin(bilan, "eau")->couvert_par, "eau");
    EXPECT_EQ(besoin(bilan, "conserves")->couvert_par, "conserves");
    EXPECT_EQ(besoin(bilan, "sacs")->couvert_par, "sacs");
    EXPECT_EQ(besoin(bilan, "sifflet")->couvert_par, "sifflet");
    EXPECT_EQ(besoin(bilan, "medicaments")->couvert_par, std::nullopt);
    // Uncovered needs come first.
    EXPECT_FALSE(bilan.besoins.front().couvert_par.has_value());
    EXPECT_TRUE(bilan.besoins.back().couvert_par.has_value());

    nouveau("lampe-torche");
    c_.executer("UPDATE stock_articles SET quantite = 0 WHERE categorie = 'eau'");
    c_.executer("UPDATE sac_articles SET present = 0");
    bilan = evaluer_equipement(c_);
    EXPECT_EQ(besoin(bilan, "lampe-frontale")->couvert_par, "lampe-torche");
    EXPECT_EQ(besoin(bilan, "eau")->couvert_par, std::nullopt);
    EXPECT_EQ(besoin(bilan, "sacs")->couvert_par, std::nullopt);
    // Only the full bag counts: a packed light bag covers nothing.
    c_.executer("UPDATE sac_articles SET present = 1, leger = 1");
    bilan = evaluer_equipement(c_);
    EXPECT_EQ(besoin(bilan, "sacs")->couvert_par, std::nullopt);
    EXPECT_EQ(besoin(bilan, "sifflet")->couvert_par, std::nullopt);
}

TEST_F(BilanEquipementTest, ARemovedObjectCoversNothing) {
    const auto id = nouveau("radio");
    ASSERT_EQ(besoin(evaluer_equipement(c_), "radio")->couvert_par, "radio");
    c_.executer("UPDATE objets SET retire_le = '2024-06-01', motif_retrait = 'perdu' WHERE id = " + std::to_string(id));
    EXPECT_EQ(besoin(evaluer_equipement(c_), "radio")->couvert_par, std::nullopt);
}

TEST_F(BilanEquipementTest, MedicinesDependOnPeopleUntilSomeoneHasATreatment) {
    auto bilan = evaluer_equipement(c_);
    const auto avant = bilan.indispensables;
    EXPECT_TRUE(besoin(bilan, "medicaments")->selon_les_personnes);
    EXPECT_TRUE(besoin(bilan, "lunettes-rechange")->selon_les_personnes);
    membre("adulte", "  \t ");
    EXPECT_TRUE(besoin(evaluer_equipement(c_), "medicaments")->selon_les_personnes);
    membre("adulte", "insuline");
    bilan = evaluer_equipement(c_);
    EXPECT_FALSE(besoin(bilan, "medicaments")->selon_les_personnes);
    EXPECT_EQ(bilan.indispensables, avant + (besoin(bilan, "medicaments")->importance == 3 ? 1 : 0));
}

TEST_F(BilanEquipementTest, RetainedRisksAreListedAndOrderNeedsOfEqualWeight) {
    foyer::retenir_scenario(c_, chalet_, "inondation");
    const auto bilan = evaluer_equipement(c_);
    for (const auto& b : bilan.besoins) {
        SCOPED_TRACE(b.genres.front());
        const bool inonde = std::find(b.risques.begin(), b.risques.end(), "inondation") != b.risques.end();
        EXPECT_EQ(b.risques_retenus, inonde ? Liste{"inondation"} : Liste{});
    }
    // Among uncovered needs of one importance and kind of weight, retained risks come first.
    for (std::size_t i = 1; i < bilan.besoins.size(); ++i) {
        const auto& a = bilan.besoins[i - 1];
        const auto& b = bilan.besoins[i];
        if (a.couvert_par == b.couvert_par && a.importance == b.importance &&
            a.selon_les_personnes == b.selon_les_personnes) {
            EXPECT_GE(a.risques_retenus.size(), b.risques_retenus.size()) << b.genres.front();
        }
    }
}

TEST(NiveauCouverture, ThresholdsAtNineTenthsAndHalf) {
    struct Cas {
        std::uint64_t couverts, indispensables;
        int niveau;
    };
    for (const auto& k : std::vector<Cas>{{9, 10, 3}, {10, 10, 3}, {5, 10, 2}, {8, 10, 2}, {4, 10, 1}, {1, 10, 1},
                                          {0, 10, 0}, {0, 0, 0}, {1, 2, 2}, {27, 52, 2}, {47, 52, 3}}) {
        SCOPED_TRACE(std::to_string(k.couverts) + "/" + std::to_string(k.indispensables));
        EXPECT_EQ(niveau_de_couverture(k.couverts, k.indispensables), k.niveau);
    }
}

TEST(InstallationFixe, TheDwellingFamilyAndFiveHeatingKinds) {
    EXPECT_TRUE(est_installation_fixe("radio", "maison"));
    for (const char* g : {"poele", "chaudiere", "climatiseur", "pompe-a-chaleur", "radiateur-electrique"})
        EXPECT_TRUE(est_installation_fixe(g, "energie")) << g;
    EXPECT_FALSE(est_installation_fixe("radio", "communication"));
}

}  // namespace
}  // namespace tarvik::objets
