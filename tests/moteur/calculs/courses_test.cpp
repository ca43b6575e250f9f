#include "moteur/calculs/courses.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/objet.h"
#include "tests/kit/kit.h"

namespace tarvik::calculs {
namespace {

constexpr auto fr = Territoire::france;
constexpr auto us = Territoire::etats_unis;
constexpr auto uk = Territoire::royaume_uni;

const std::int64_t aujourdhui = *foyer::lire_date_iso("2025-01-15");
std::string dans(std::int64_t jours) { return foyer::texte_du_jour(aujourdhui + jours); }

Ressource ressource(std::string categorie, std::string nom, double quantite,
                    std::optional<std::string> peremption = std::nullopt) {
    Ressource r;
    r.categorie = std::move(categorie);
    r.nom = std::move(nom);
    r.quantite = quantite;
    r.peremption = std::move(peremption);
    return r;
}

foyer::Membre membre(std::string prenom, std::string categorie, std::string traitements = "") {
    foyer::Membre m;
    m.prenom = std::move(prenom);
    m.categorie = std::move(categorie);
    m.traitements = std::move(traitements);
    return m;
}

SacDuFoyer sac(std::string nom, bool present, double quantite) {
    SacDuFoyer s;
    foyer::ArticleDuSac a;
    a.nom = std::move(nom);
    a.present = present;
    a.quantite = quantite;
    s.sac.articles.push_back(std::move(a));
    return s;
}

objets::Objet objet(std::string genre, std::string nom = "", double quantite = 1,
                    std::optional<std::string> peremption = std::nullopt) {
    objets::Objet o;
    o.habitation_id = 1;
    o.genre = std::move(genre);
    o.nom = std::move(nom);
    o.quantite = quantite;
    o.peremption = std::move(peremption);
    return o;
}

const ArticleManquant* manquant(const ListeCourses& l, std::string_view nom) {
    for (const auto& m : l.manquants.value())
        if (m.nom == nom) return &m;
    return nullptr;
}

TEST(ListeConseillee, RowCountsAndTheirPublics) {
    const auto compter = [](Territoire t, PublicConseil p) {
        const auto l = liste_conseillee(t).value();
        return std::count_if(l.begin(), l.end(), [&](const auto& a) { return a.public_vise == p; });
    };
    EXPECT_EQ(liste_conseillee(fr)->size(), 39u);
    EXPECT_FALSE(liste_conseillee(us));
    EXPECT_EQ(liste_conseillee(uk)->size(), 40u);
    EXPECT_EQ(compter(fr, PublicConseil::bebe), 3);
    EXPECT_EQ(compter(uk, PublicConseil::animaux), 4);
}

TEST(ListeDeCourses, AnEmptyHouseholdLacksEveryRowForEveryone) {
    const struct {
        Territoire t;
        std::size_t lignes;
        const char* premier;
        const char* document;
        const char* source_traitements;
    } cas[] = {
        {fr, 34, "Comprimés de désinfection de l'eau (dernier recours)", "tarvik-preparation", "tarvik-preparation"},
        {uk, 33, "Water purification tablets", "tarvik-preparedness-uk", "tarvik-preparedness-uk"},
    };
    for (const auto& c : cas) {
        const auto l = liste_de_courses(c.t, {}, {}, {}, {}, aujourdhui, 3);
        EXPECT_TRUE(l.a_renouveler.empty());
        EXPECT_TRUE(l.traitements_sans_reserve.empty());
        ASSERT_TRUE(l.manquants);
        ASSERT_EQ(l.manquants->size(), c.lignes);
        EXPECT_EQ(l.manquants->front().nom, c.premier);
        EXPECT_EQ(l.manquants->front().source.document, c.document);
        EXPECT_EQ(l.manquants->front().source.page, 3);
        for (const auto& m : *l.manquants) {
            EXPECT_FALSE(m.a_renouveler) << m.nom;
            EXPECT_FALSE(m.pour) << m.nom;
        }
        EXPECT_EQ(l.source_traitements.document, c.source_traitements);
        EXPECT_EQ(l.source_traitements.page, 5);
    }
}

// A US household is not asked for French rows its English names never match.
TEST(ListeDeCourses, ATerritoryWithoutAListOfItsOwnGetsNoneButTheRestOfTheAnswer) {
    const auto l = liste_de_courses(us, {membre("Lou", "bebe"), membre("Léa", "adulte", "Levothyrox")},
                                    {ressource("energie", "Flashlight", 1), ressource("eau", "Water", 4, dans(1))}, {},
                                    {}, aujourdhui, 3);
    EXPECT_FALSE(l.manquants);
    ASSERT_EQ(l.a_renouveler.size(), 1u);
    ASSERT_EQ(l.traitements_sans_reserve.size(), 1u);
    EXPECT_EQ(l.source_traitements.document, "tarvik-preparedness-us");
    const auto en = liste_courses_en_json(l, Langue::anglais);
    EXPECT_TRUE(en["manquants"].is_null());
    EXPECT_EQ(en["message_manquants"].get<std::string>().rfind("The list of supplies to have exists for France and the "
                                                               "United Kingdom only",
                                                               0),
              0u);
    EXPECT_EQ(liste_courses_en_json(l, Langue::francais)["message_manquants"].get<std::string>().rfind(
                  "La liste des articles à avoir n'existe que pour la France et le Royaume-Uni", 0),
              0u);
}

TEST(ListeDeCourses, WhatExpiresBeforeTheHorizonIsToRenewAndCoversNothing) {
    const struct {
        double jours;
        std::int64_t expire_dans;
        bool a_renouveler;
        bool deja_perime;
    } cas[] = {
        {30, 28, true, false}, {30, 29, false, false}, {29.2, 28, true, false},
        {0.5, 0, false, false}, {0.5, -1, true, true},
    };
    for (const auto& c : cas) {
        const auto l = liste_de_courses(fr, {}, {ressource("eau", "Pastilles de purification", 2, dans(c.expire_dans))},
                                        {}, {}, aujourdhui, c.jours);
        EXPECT_EQ(l.a_renouveler.size(), c.a_renouveler ? 1u : 0u) << c.jours << " " << c.expire_dans;
        if (!l.a_renouveler.empty()) {
            EXPECT_EQ(l.a_renouveler[0].deja_perime, c.deja_perime);
            EXPECT_EQ(l.a_renouveler[0].peremption, dans(c.expire_dans));
        }
        const auto* ligne = manquant(l, "Comprimés de désinfection de l'eau (dernier recours)");
        EXPECT_EQ(ligne != nullptr, c.a_renouveler) << c.jours << " " << c.expire_dans;
        if (ligne) {
            EXPECT_TRUE(ligne->a_renouveler);
        }
    }
}

TEST(ListeDeCourses, RenewalsComeEarliestFirstAndSkipEmptyOrUndatedArticles) {
    const auto l = liste_de_courses(fr, {},
                                    {ressource("nourriture", "Riz", 1, dans(10)), ressource("eau", "Bidon", 0, dans(1)),
                                     ressource("eau", "Bouteilles", 6, dans(2)), ressource("eau", "Citerne", 1, "un jour"),
                                     ressource("nourriture", "Pâtes", 1, dans(10))},
                                    {}, {}, aujourdhui, 30);
    std::vector<std::string> noms;
    for (const auto& a : l.a_renouveler) noms.push_back(a.nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"Bouteilles", "Riz", "Pâtes"}));
}

TEST(ListeDeCourses, MatchingWordsCoverWholeWordsOnly) {
    const struct {
        const char* nom;
        bool couvre;
    } cas[] = {{"Piles AA", true}, {"piles rechargeables", true}, {"pilelectrique", false}, {"PILE", true}};
    for (const auto& c : cas) {
        const auto l = liste_de_courses(fr, {}, {ressource("energie", c.nom, 4)}, {}, {}, aujourdhui, 3);
        EXPECT_EQ(manquant(l, "Piles de rechange") == nullptr, c.couvre) << c.nom;
    }
}

TEST(ListeDeCourses, GoBagItemsCountWhenPresentWhateverTheirQuantity) {
    const struct {
        bool present;
        double quantite;
        bool couvre;
    } cas[] = {{true, 1, true}, {true, 0, true}, {false, 1, false}};
    for (const auto& c : cas) {
        const auto l = liste_de_courses(fr, {}, {}, {sac("Sifflet et briquet", c.present, c.quantite)}, {}, aujourdhui, 3);
        EXPECT_EQ(manquant(l, "Briquet") == nullptr, c.couvre) << c.present << " " << c.quantite;
    }
}

// A radio or a power bank is an object, not a stock article: the household
// that holds one is not sent to buy it.
TEST(ListeDeCourses, ObjectsHoldTheirRowsByTheirKind) {
    const struct {
        Territoire t;
        objets::Objet o;
        const char* ligne;
        bool couvre;
        bool a_renouveler;
    } cas[] = {
        {fr, objet("radio"), "Radio à piles ou à dynamo", true, false},
        {fr, objet("batterie-externe"), "Batterie externe", true, false},
        {fr, objet("rechaud"), "Réchaud de camping", true, false},
        {fr, objet("couverture-survie"), "Couverture de survie", true, false},
        {uk, objet("batterie-externe"), "Charged power bank", true, false},
        {uk, objet("radio"), "Battery or wind-up FM radio", true, false},
        {fr, objet("libre", "Poste radio de la cuisine"), "Radio à piles ou à dynamo", true, false},
        {fr, objet("caisse-rangement", "Allumettes du chalet"), "Allumettes", true, false},
        // A battery charger is labelled with batteries, and is none.
        {fr, objet("chargeur-piles"), "Piles de rechange", false, false},
        {fr, objet("radio", "", 0), "Radio à piles ou à dynamo", false, false},
        {fr, objet("piles", "", 8, dans(1)), "Piles de rechange", false, true},
    };
    for (const auto& c : cas) {
        const auto l = liste_de_courses(c.t, {}, {}, {}, {c.o}, aujourdhui, 3);
        const auto* m = manquant(l, c.ligne);
        EXPECT_EQ(m == nullptr, c.couvre) << c.o.genre << " " << c.ligne;
        if (m) {
            EXPECT_EQ(m->a_renouveler, c.a_renouveler) << c.o.genre;
        }
    }
}

TEST(ListeDeCourses, BabiesPetsAndTreatmentsBringTheirRows) {
    const struct {
        Territoire t;
        foyer::Membre m;
        std::vector<std::string> lignes;
        const char* pour;
    } cas[] = {
        {fr, membre("Lou", "bebe"), {"Lait infantile 1er âge liquide prêt à l'emploi", "Petits pots", "Couches"}, "bébé"},
        {uk, membre("Lou", "bebe"), {"Ready-to-feed formula", "Nappies and wipes"}, "baby"},
        {fr, membre("Rex", "animal", "vermifuge"), {"Nourriture pour animaux"}, "animaux"},
        {uk, membre("Rex", "animal"), {"Pet food", "Collar or lead", "Water bowl", "Pet carrier"}, "pets"},
        {fr, membre("Léa", "adulte", "Levothyrox"), {"Copie des ordonnances"}, "traitement en cours"},
        {uk, membre("Léa", "adulte", "Levothyrox"), {"List of your regular medication"}, "current treatment"},
    };
    for (const auto& c : cas) {
        const auto l = liste_de_courses(c.t, {c.m}, {}, {}, {}, aujourdhui, 3);
        std::vector<std::string> vus;
        for (const auto& m : l.manquants.value())
            if (m.pour) {
                vus.push_back(m.nom);
                EXPECT_EQ(*m.pour, c.pour);
            }
        EXPECT_EQ(vus, c.lignes) << c.m.prenom;
    }
}

TEST(ListeDeCourses, TreatedMembersWithoutAMedicineInStock) {
    const std::vector<foyer::Membre> membres = {membre("Léa", "adulte", "Levothyrox 75 le matin"),
                                                membre("Rex", "animal", "Milbemax"), membre("Tom", "enfant", "Ventoline"),
                                                membre("Ana", "adulte", " ")};
    const auto l = liste_de_courses(fr, membres,
                                    {ressource("medicaments", "Levothyrox 75 µg", 1),
                                     ressource("medicaments", "Ventoline", 0), ressource("medicaments", "Comprimés 500", 3)},
                                    {sac("Ventoline", true, 1)}, {}, aujourdhui, 3);
    ASSERT_EQ(l.traitements_sans_reserve.size(), 1u);
    EXPECT_EQ(l.traitements_sans_reserve[0].prenom, "Tom");
    EXPECT_EQ(l.traitements_sans_reserve[0].traitement, "Ventoline");
}

TEST(ListeDeCourses, TheHorizonIsCheckedAsTheAutonomyChecksIt) {
    EXPECT_EQ(test::message_de([] { liste_de_courses(fr, {}, {}, {}, {}, aujourdhui, 0); }),
              "La durée doit être un nombre de jours positif.");
    // A huge horizon makes every dated article one to renew, without overflow.
    const auto l = liste_de_courses(uk, {}, {ressource("eau", "Water", 1, "2099-01-01")}, {}, {}, aujourdhui, 1e300);
    EXPECT_EQ(l.a_renouveler.size(), 1u);
}

TEST(ListeDeCourses, AnswerKeysInOrder) {
    const auto j = liste_courses_en_json(
        liste_de_courses(fr, {membre("Lou", "bebe")}, {ressource("eau", "Bidon", 1, dans(0))}, {}, {}, aujourdhui, 2),
        Langue::francais);
    std::vector<std::string> cles;
    for (const auto& [cle, v] : j.items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"besoins", "a_renouveler", "manquants", "traitements_sans_reserve",
                                               "source_traitements", "message_manquants"}));
    EXPECT_TRUE(j["message_manquants"].is_null());
    EXPECT_EQ(j["a_renouveler"][0].dump(),
              R"({"categorie":"eau","nom":"Bidon","quantite":1.0,"unite":"","emplacement":"","peremption":"2025-01-15","deja_perime":false})");
    EXPECT_EQ(j["manquants"][1].dump(),
              R"({"categorie":"nourriture","nom":"Lait infantile 1er âge liquide prêt à l'emploi","source":{"document":"tarvik-preparation","libelle":"Tarvik, fiches de préparation","page":4,"article":null},"a_renouveler":false,"pour":"bébé"})");
}

}  // namespace
}  // namespace tarvik::calculs
