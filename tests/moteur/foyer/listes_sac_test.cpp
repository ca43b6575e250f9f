#include "moteur/foyer/listes_sac.h"

#include <gtest/gtest.h>

#include "moteur/foyer/listes_sac_donnees.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/ouverture.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using Noms = std::vector<std::string>;

std::string refus(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais) + " | " + e.texte(Langue::anglais);
    }
    return "<aucun refus>";
}

class ListesSac : public ::testing::Test {
protected:
    base::Connexion c = ouvrir_base_foyer();
    std::int64_t an = annee_courante(c);

    std::int64_t membre(const std::string& categorie, std::optional<std::int64_t> age) {
        auto r = c.preparer("INSERT INTO membres (prenom, categorie, annee_naissance) VALUES ('M', ?1, ?2)");
        r.lier(1, categorie);
        if (age) r.lier(2, an - *age); else r.lier_nul(2);
        r.pas();
        return test::entier(c, "SELECT max(id) FROM membres");
    }
    void scenarios(const std::string& liste) {
        c.executer("INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal')");
        c.executer("INSERT INTO habitation_scenarios (habitation_id, scenario) VALUES " + liste);
    }
    std::string noms_du_sac(std::int64_t id, bool leger) {
        return test::lignes(c, "SELECT nom, quantite, litres, poids_g, confie, present FROM sac_articles WHERE membre_id = " +
                                   std::to_string(id) + " AND leger = " + (leger ? "1" : "0") + " ORDER BY id");
    }
};

TEST(ArticleSacIntegre, ExactNamesOfEveryTerritorysListsAndHazardItems) {
    const std::pair<std::string_view, bool> cas[] = {
        {"Lampe frontale et piles de rechange", true},
        {"Torch and spare batteries", true},
        {"Flashlight and extra batteries", true},
        {"N95 respirator mask (smoke)", true},  // a hazard item
        {"Comprimés d'iode dans leur boîte d'origine (s'ils ont été distribués)", true},
        {"lampe frontale et piles de rechange", false},
        {"Lampe frontale et piles de rechange ", false},
        {"Analog watch", false},  // a known item text that no list holds
        {"", false},
    };
    for (const auto& [nom, integre] : cas) EXPECT_EQ(est_article_sac_integre(nom), integre) << nom;
}

TEST_F(ListesSac, ListSizesPerTerritoryBandAndKind) {
    struct Cas {
        Territoire t;
        const char* tranche;
        const char* formule;
        std::size_t base, portes;
    };
    const Cas cas[] = {
        {Territoire::france, "adulte", "complet", 35, 0},      {Territoire::france, "adulte", "leger", 16, 0},
        {Territoire::france, "adolescent", "complet", 14, 0},  {Territoire::france, "enfant", "leger", 9, 0},
        {Territoire::france, "petit-enfant", "complet", 4, 6}, {Territoire::france, "petit-enfant", "leger", 4, 4},
        {Territoire::france, "bebe", "complet", 11, 0},        {Territoire::france, "animal", "leger", 4, 0},
        {Territoire::france, "inconnue", "leger", 16, 0},      {Territoire::france, "adulte", "risques", 0, 0},
        {Territoire::france, "petit-enfant", "risques", 0, 0}, {Territoire::etats_unis, "adulte", "complet", 27, 0},
        {Territoire::etats_unis, "adulte", "leger", 15, 0},    {Territoire::etats_unis, "petit-enfant", "complet", 4, 4},
        {Territoire::etats_unis, "animal", "complet", 7, 0},   {Territoire::royaume_uni, "adulte", "complet", 22, 0},
        {Territoire::royaume_uni, "bebe", "leger", 5, 0},      {Territoire::royaume_uni, "petit-enfant", "leger", 4, 3},
    };
    for (const auto& k : cas) {
        EXPECT_EQ(liste_de_base(k.t, k.tranche, k.formule, {}).size(), k.base) << k.tranche << " " << k.formule;
        EXPECT_EQ(affaires_petit_enfant(k.t, k.tranche, k.formule).size(), k.portes) << k.tranche << " " << k.formule;
    }
}

TEST_F(ListesSac, EveryListTextIsKnownAndWeighedExceptWaterByLitres) {
    for (const auto& l : sac_donnees::listes)
        for (auto n : l.noms) {
            EXPECT_TRUE(est_article_conseille(n)) << n;
            const auto a = article_conseille(n, false);
            EXPECT_TRUE(a.poids_g.has_value()) << n;
            EXPECT_EQ(poids_par_defaut(n).has_value(), !a.litres.has_value()) << n;
        }
    for (std::size_t i = 1; i < sac_donnees::textes.size(); ++i)
        EXPECT_LT(sac_donnees::textes[i - 1].nom, sac_donnees::textes[i].nom);  // the lookup is a binary search
}

TEST_F(ListesSac, NatureOfKnownAndTypedTexts) {
    struct Cas {
        const char* nom;
        bool perissable, eau;
        std::optional<std::string> energie;
    };
    const Cas cas[] = {
        {"Couteau multifonctions", false, false, std::nullopt},
        {"Lampe frontale", false, false, "piles"},
        {"Batterie externe chargée et câble", false, false, "batterie"},
        {"Lampe à dynamo", false, false, std::nullopt},
        {"Masques", true, false, std::nullopt},
        {"Eau et gamelle", true, true, std::nullopt},
        {"Water (1 gallon, for one day)", true, true, std::nullopt},
        {"Sunscreen", true, false, std::nullopt},
        {"Bâche et tendeurs", false, false, std::nullopt},
        {"Jeu de PILES AAA", true, false, "piles"},
        {"Eau gazeuse", true, true, std::nullopt},
        {"WATER jug", true, true, std::nullopt},
        {"Solar power bank", true, false, "batterie"},
        {"Spare battery pack", true, false, "batterie"},
        {"Carnet à dessin", true, false, std::nullopt},
    };
    for (const auto& k : cas) {
        const auto n = nature_article(k.nom);
        EXPECT_EQ(n.perissable, k.perissable) << k.nom;
        EXPECT_EQ(n.eau, k.eau) << k.nom;
        EXPECT_EQ(n.energie, k.energie) << k.nom;
    }
    EXPECT_EQ(nature_article("Filtre à eau adapté à la gourde ou à la poche").conseil_cle, "filtre-gourde");
    EXPECT_EQ(nature_article("Gourde rigide ou poche à eau (type Camelbak)").conseil_cle, "poche-a-eau");
    EXPECT_EQ(poids_par_defaut("Bonnet et gants"), 150);
    EXPECT_EQ(poids_par_defaut("Gourde et filtre à eau"), std::nullopt);
    EXPECT_TRUE(est_article_conseille("Gourde et filtre à eau"));
    EXPECT_FALSE(est_article_conseille("Carnet à dessin"));
}

TEST(LitresDuNom, TheVolumeATypedNameStates) {
    const struct {
        const char* nom;
        std::optional<double> litres;
    } cas[] = {
        {"Eau 1,5 L", 1.5}, {"eau 1.5l", 1.5}, {"Water 500 ml", 0.5}, {"Eau 33 cl", 0.33}, {"Eau 2 litres", 2},
        {"Bottled water 2 liters", 2},
        // The lists' own texts say a total: their table gives the unit.
        {"Eau (6 litres en bouteille)", std::nullopt},
        // A range, a pack, two volumes or none say no single volume.
        {"Eau 1,5 à 2 litres", std::nullopt}, {"Eau 6 x 1,5 L", std::nullopt}, {"Eau 1,5 L et 50 cl", std::nullopt},
        {"Eau minérale", std::nullopt}, {"Eau 2 Lait", std::nullopt}, {"Eau x2", std::nullopt}, {"Eau 0 L", std::nullopt},
    };
    for (const auto& c : cas) EXPECT_EQ(litres_du_nom(c.nom), c.litres) << c.nom;
}

TEST_F(ListesSac, WaterEntriesTakeTheirLitresAndWeight) {
    const auto us = article_conseille("Water (3 gallons: 1 gallon per day for 3 days)", false);
    EXPECT_EQ(us.quantite, 3);
    EXPECT_EQ(us.litres, 3.785411784);
    EXPECT_EQ(us.poids_g, 3785);
    const auto once = article_conseille("Small water bottle (16 ounces; the rest of the child's water in an adult's bag)", true);
    EXPECT_EQ(once.poids_g, 473);
    EXPECT_TRUE(once.confie);
    const auto bebe = article_conseille("Eau en bouteille adaptée aux nourrissons", false);
    EXPECT_EQ(bebe.litres, std::nullopt);
    EXPECT_EQ(bebe.poids_g, 1000);
    EXPECT_EQ(article_conseille_en_json(us).dump(),
              R"j({"nom":"Water (3 gallons: 1 gallon per day for 3 days)","quantite":3.0,"litres":3.785411784,)j"
              R"j("poids_g":3785.0,"confie":false,"nature":{"perissable":true,"eau":true,"energie":null,"conseil":null,)j"
              R"j("conseil_cle":null},"dans_le_sac":false})j");
}

TEST_F(ListesSac, FillingAddsOnceAndKeepsTheTwoBagsApart) {
    const auto adulte = membre("adulte", 40);
    EXPECT_EQ(remplir_liste_de_depart(c, adulte, "complet", false), 35);
    EXPECT_EQ(remplir_liste_de_depart(c, adulte, "complet", false), 0);
    EXPECT_EQ(remplir_liste_de_depart(c, adulte, "leger", true), 16);
    EXPECT_EQ(test::entier(c, "SELECT count(*) FROM sac_articles WHERE present = 1"), 0);
    EXPECT_EQ(test::texte(c, "SELECT nom || '|' || quantite || '|' || litres || '|' || poids_g FROM sac_articles ORDER BY id"),
              "Eau (6 litres en bouteille)|4.0|1.5|1500.0");
}

TEST_F(ListesSac, HazardItemsFollowTheBaseListOnceAndOnlyForAdults) {
    scenarios("(1, 'inondation'), (1, 'submersion')");
    const auto adulte = membre("adulte", 40);
    const auto liste = liste_de_depart(c, "adulte", "complet");
    ASSERT_EQ(liste.size(), 37u);
    EXPECT_EQ(liste[35].nom, "Sacs étanches pour les papiers et les appareils");
    EXPECT_EQ(liste[36].nom, "Tissu de couleur vive pour se signaler aux secours");
    EXPECT_EQ(remplir_liste_de_depart(c, adulte, "risques", false), 2);
    EXPECT_EQ(remplir_liste_de_depart(c, adulte, "risques", false), 0);
    EXPECT_EQ(remplir_liste_de_depart(c, membre("adulte", 15), "risques", false), 0);
}

TEST_F(ListesSac, SmallChildAndBabyEntriesAreEntrusted) {
    const auto petit = liste_de_depart(c, "petit-enfant", "complet");
    ASSERT_EQ(petit.size(), 10u);
    for (std::size_t i = 0; i < petit.size(); ++i) EXPECT_EQ(petit[i].confie, i >= 4) << petit[i].nom;
    EXPECT_EQ(liste_de_depart(c, "petit-enfant", "leger").size(), 8u);

    const auto bebe = membre("bebe", std::nullopt);
    EXPECT_EQ(remplir_liste_de_depart(c, bebe, "complet", false), 11);
    EXPECT_EQ(test::entier(c, "SELECT count(*) FROM sac_articles WHERE confie = 0"), 0);
}

TEST_F(ListesSac, TerritoryChoosesTheLists) {
    EXPECT_EQ(liste_de_depart(c, "adulte", "complet").front().nom, "Eau (6 litres en bouteille)");
    ecrire_reglage(c, "territoire", " US ");
    EXPECT_EQ(liste_de_depart(c, "adulte", "complet").front().nom, "Water (3 gallons: 1 gallon per day for 3 days)");
    ecrire_reglage(c, "territoire", "uk");
    EXPECT_EQ(liste_de_depart(c, "adulte", "complet").size(), 22u);
    ecrire_reglage(c, "territoire", "de");
    EXPECT_EQ(liste_de_depart(c, "adulte", "complet").size(), 35u);
}

TEST_F(ListesSac, RefusalsWriteNothing) {
    const auto ado = membre("enfant", 15);
    EXPECT_EQ(refus([&] { remplir_liste_de_depart(c, ado, "COMPLET", false); }),
              "formule de sac inconnue : COMPLET | unknown go-bag list: COMPLET");
    EXPECT_EQ(refus([&] { remplir_liste_de_depart(c, ado, "leger", true); }),
              "seul un adulte a un sac léger | only adults have a light bag");
    EXPECT_EQ(refus([&] { remplir_liste_de_depart(c, 999, "complet", false); }),
              "membre introuvable : 999 | household member not found: 999");
    EXPECT_EQ(refus([&] { liste_conseillee_sac(c, 999, false); }),
              "membre introuvable : 999 | household member not found: 999");
    EXPECT_EQ(test::entier(c, "SELECT count(*) FROM sac_articles"), 0);
}

TEST_F(ListesSac, AFailingFillLeavesNoHalfList) {
    const auto adulte = membre("adulte", 40);
    c.executer("CREATE TRIGGER panne BEFORE INSERT ON sac_articles WHEN NEW.nom = 'Sifflet' "
               "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    EXPECT_NE(refus([&] { remplir_liste_de_depart(c, adulte, "complet", false); }).find("disque plein"), std::string::npos);
    EXPECT_EQ(test::entier(c, "SELECT count(*) FROM sac_articles"), 0);
}

TEST_F(ListesSac, ShownListMarksWhatTheBagHolds) {
    const auto adulte = membre("adulte", 40), enfant = membre("enfant", 8);
    c.executer("INSERT INTO sac_articles (membre_id, nom, leger) VALUES (" + std::to_string(adulte) +
               ", 'Sifflet', 1), (" + std::to_string(adulte) + ", 'Boussole', 0)");
    const auto leger = liste_conseillee_sac(c, adulte, true);
    ASSERT_EQ(leger.size(), 16u);
    for (const auto& a : leger) EXPECT_EQ(a.dans_le_sac, a.nom == "Sifflet") << a.nom;
    const auto complet = liste_conseillee_sac(c, adulte, false);
    for (const auto& a : complet) EXPECT_EQ(a.dans_le_sac, a.nom == "Boussole") << a.nom;
    EXPECT_EQ(liste_conseillee_sac(c, enfant, false).size(), 9u);  // the child's light list
    EXPECT_TRUE(liste_conseillee_sac(c, enfant, true).empty());
}

}  // namespace
}  // namespace tarvik::foyer
