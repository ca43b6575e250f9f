/*
 * Checks the reflex advice given for a crisis: the fixed sentence chosen by territory, leaving
 * decision and household, the objects tied to each scenario, the text form of the decision, and
 * the during-and-after instructions read from the household database. The first three are lookups
 * compared with literal values. The last one opens a database, inserts a place and a member, then
 * looks at how the rows are split between those that apply and those set aside.
 */
#include "moteur/preparation/reflexes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "moteur/foyer/ouverture.h"
#include "moteur/objets/catalogue.h"

namespace tarvik::preparation {
namespace {

using foyer::Territoire;

TEST(ReflexesCommuns, ListsPerTerritoryDecisionAndHousehold) {
    // The three flags are passed in this order: children, pets, flat. Each can add an item to a
    // French list; the British rows set all three and their sentences show no item for them.
    struct Cas {
        Territoire territoire;
        Depart depart;
        bool enfants, animaux, appartement;
        const char* attendu;
    };
    // The sentences are compared whole, so the order of the items, the separators and the final
    // full stop are part of the contract. French puts a space before the semicolon and English
    // does not. Changing the wording of one item breaks each row that contains it.
    const Cas cas[] = {
        {Territoire::france, Depart::partir_vite, true, true, true,
         "écouter la radio ; prendre le kit d'urgence ; couper le gaz, l'eau et l'électricité ; fermer à clé ; suivre "
         "l'itinéraire prévu sans jamais traverser le danger ; au dernier moment, emporter le téléphone et son chargeur, "
         "les médicaments propres à une maladie, les papiers d'identité et un moyen de paiement ; prendre l'escalier, "
         "jamais l'ascenseur ; ne pas aller chercher les enfants à l'école : les enseignants les gardent à l'abri ; "
         "animaux : les emmener avec leur carnet de santé, sinon les laisser à l'abri, en hauteur, avec de l'eau et de "
         "la nourriture."},
        // The pets item needs a leaving decision.
        {Territoire::france, Depart::rester, false, true, false,
         "écouter la radio ; couper le gaz et l'électricité si c'est sans danger ; prendre le kit d'urgence, gagner la "
         "pièce choisie, la fermer et la calfeutrer si l'air est pollué ; ne téléphoner qu'en cas d'urgence vitale."},
        {Territoire::etats_unis, Depart::rester, true, true, true,
         "size up the situation and check for immediate danger; turn to the radio or phone for official instructions; "
         "bring the family and pets inside; go to an interior room away from windows, doors and flood waters, with the "
         "emergency kit; if the air is contaminated, close windows and vents, turn off fans and air conditioning, and "
         "seal the room with plastic sheeting and duct tape; call 911 only for an emergency, otherwise text."},
        {Territoire::etats_unis, Depart::partir_trois_jours, false, false, false,
         "leave immediately when told to evacuate, with the go-bag; if there is time: tell the out-of-state contact, "
         "close and lock doors and windows, unplug small appliances, leave a note saying when you left and where you "
         "are going, and wear sturdy shoes and long sleeves; shut off water, gas and electricity only if the home is "
         "damaged and you are told to; follow the recommended routes without shortcuts, and never drive into flooded "
         "areas; check on neighbors who may need a ride."},
        {Territoire::royaume_uni, Depart::rester, true, true, true,
         "call 999 if anyone is in immediate danger; follow the instructions of the Emergency Alert; go in, stay in, "
         "tune in; check on neighbours who live alone or need extra help, if it is safe; do not go to the scene of the "
         "emergency to help."},
        {Territoire::royaume_uni, Depart::partir_vite, true, true, true,
         "call 999 if anyone is in immediate danger; follow the advice of the emergency services and the council, "
         "including any instruction to evacuate; take the grab bag; check on neighbours who live alone or need extra "
         "help, if it is safe."},
    };
    for (const auto& k : cas)
        EXPECT_EQ(reflexes_communs(k.territoire, k.depart, k.enfants, k.animaux, k.appartement), k.attendu)
            << static_cast<int>(k.territoire) << " " << texte_depart(k.depart);
    // United States, leaving with pets: "take the pets" second.
    const auto us = reflexes_communs(Territoire::etats_unis, Depart::partir_vite, false, true, false);
    // Cutting at "; if there" leaves just the first two items, so this check depends on where the
    // pets item is inserted and not on the rest of the sentence.
    EXPECT_EQ(us.substr(0, us.find("; if there")), "leave immediately when told to evacuate, with the go-bag; take the pets");
}

TEST(ObjetsScenario, TwentyThreeScenariosOfCatalogueKinds) {
    // The size is asserted with ASSERT because a shorter table would let the loop below pass while
    // checking fewer scenarios. Each object kind must exist in the object catalogue, so renaming a
    // kind there has to be followed here.
    const auto table = table_objets_scenarios();
    ASSERT_EQ(table.size(), 23u);
    for (const auto& s : table) {
        EXPECT_FALSE(s.genres.empty()) << s.scenario;
        for (const auto g : s.genres) EXPECT_TRUE(objets::est_genre_catalogue(g)) << s.scenario << " " << g;
    }
    // The order of the kinds counts too: both sides are compared as sequences, not as sets.
    const auto tempete = objets_scenario("tempete");
    EXPECT_EQ(std::vector<std::string_view>(tempete.begin(), tempete.end()),
              (std::vector<std::string_view>{"radio", "lampe-torche", "lampe-frontale", "piles", "batterie-externe",
                                             "ruban-adhesif", "bache", "sangles"}));
    // The socle list is not added to a scenario's own.
    EXPECT_EQ(std::count(objets_scenario("pandemie").begin(), objets_scenario("pandemie").end(), "radio"), 0);
    // An unknown scenario yields an empty list rather than an error, so a caller can iterate over
    // the result without testing the key first.
    EXPECT_TRUE(objets_scenario("inconnu").empty());
}

TEST(Depart, TextsRoundTripAndOthersAreRefused) {
    // Writing a decision as text and reading it back must give the same value. A new decision has
    // to be added to this list by hand to be covered.
    for (auto d : {Depart::rester, Depart::partir_vite, Depart::partir_trois_jours})
        EXPECT_EQ(depart_depuis_texte(texte_depart(d)), d);
    EXPECT_EQ(texte_depart(Depart::partir_trois_jours), "partir-trois-jours");
    // Reading is exact: a capital letter or a bare prefix such as "partir" gives no value instead
    // of the closest decision.
    EXPECT_EQ(depart_depuis_texte("Rester"), std::nullopt);
    EXPECT_EQ(depart_depuis_texte("partir"), std::nullopt);
}

TEST(ConsignesScenario, DuringAndAfterRowsSplitByCondition) {
    // One adult in a house, with no child and no animal, is the smallest household that makes some
    // conditions true and others false.
    auto c = foyer::ouvrir_base_foyer();
    c.executer("INSERT INTO habitations (id, nom, role, logement) VALUES (1, 'Maison', 'principal', 'maison')");
    c.executer("INSERT INTO membres (prenom, categorie) VALUES ('Alice', 'adulte')");
    // Keys are prefixed with their scenario, so that a key used by two scenarios, such as one of
    // the socle and one of the heat list, can be told apart.
    const auto cles = [](const std::vector<const TacheCatalogue*>& taches) {
        std::vector<std::string> v;
        for (const auto* t : taches) v.push_back(t->scenario + "/" + t->cle);
        return v;
    };
    const auto contient = [](const std::vector<std::string>& v, const char* cle) {
        return std::find(v.begin(), v.end(), cle) != v.end();
    };

    // The last argument is the place's id; the rows are split by what that place and the members
    // satisfy.
    const auto maison = consignes_scenario(c, "chaleur", 1);
    const auto gardees = cles(maison.applicables), ecartees = cles(maison.ecartees);
    EXPECT_TRUE(contient(gardees, "socle/ecouter"));
    EXPECT_TRUE(contient(ecartees, "socle/ascenseur"));  // a house, not a flat
    EXPECT_TRUE(contient(ecartees, "chaleur/animaux"));  // an adult alone, no pets
    for (const auto* t : maison.applicables) {
        // Preparation tasks belong to the phase before the crisis and must not appear among
        // instructions for the crisis itself.
        EXPECT_NE(t->phase, Phase::avant) << t->cle;
        EXPECT_TRUE(t->scenario == "chaleur" || t->scenario == "socle") << t->scenario;
    }

    // Without a place the place conditions hold; nothing is dropped.
    const auto sans_lieu = consignes_scenario(c, "chaleur", std::nullopt);
    // The lift row was set aside for the house and moves to the other list here, because with no
    // place there is nothing to contradict its condition.
    EXPECT_TRUE(contient(cles(sans_lieu.applicables), "socle/ascenseur"));
    // Equal totals show that a condition only moves a row from one list to the other: a row that
    // does not apply is still returned.
    EXPECT_EQ(sans_lieu.applicables.size() + sans_lieu.ecartees.size(),
              maison.applicables.size() + maison.ecartees.size());

    // A key no row carries gives the socle rows only.
    const auto inconnu = consignes_scenario(c, "inconnu", 1);
    for (const auto* t : inconnu.applicables) EXPECT_EQ(t->scenario, "socle");
    EXPECT_FALSE(inconnu.applicables.empty());
    // The JSON object keeps insertion order, so this pins which member is written first.
    EXPECT_EQ(consignes_en_json(inconnu).begin().key(), "consignes");
}

}  // namespace
}  // namespace tarvik::preparation
