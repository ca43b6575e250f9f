// The command listing what a text designates, over households made through
// the commands: words, stop words and plurals, prefix matching, weapons
// left out with what they hold, containers, quantities, places and the cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moteur/foyer/habitations.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using Textes = std::vector<std::string>;

// Builds a household through the same commands the application answers, then compares the exact
// lines, in order, that objets_designes returns for a text. The constructor comes first in every
// test: it registers the household state and records the main place, whose id and first room the
// object helper uses as defaults. Because objects, bags and stock all go into that one state, a
// single question can draw lines from each of them. Changing the territory changes the wording of
// later answers without touching the stored data.
class ObjetsDesignes : public ::testing::Test {
protected:
    ObjetsDesignes() {
        banc.etats.enregistrer(foyer_);
        maison = appeler("enregistrer_habitation", {{"habitation", objets::test::lieu_avec_pieces("Maison", "principal")}}).get<std::int64_t>();
        cuisine = foyer::exiger_habitation(foyer_->connexion, maison).amenagement.pieces.at(0).uid;
    }

    // On an error this records a failure and returns a null json. Callers that convert the result
    // to an id then throw, which ends the test instead of letting it go on with a made-up id.
    json appeler(const std::string& commande, const json& arguments) {
        const auto r = banc.appeler(commande, arguments);
        EXPECT_TRUE(r.resultat) << commande << ": " << r.erreur.value_or("");
        return r.resultat.value_or(json());
    }

    // An object of the main place's kitchen; answers its id.
    std::int64_t objet(const std::string& genre, const std::string& nom, json champs = json::object()) {
        champs["genre"] = genre;
        champs["nom"] = nom;
        if (!champs.contains("habitation_id")) champs["habitation_id"] = maison;
        // The kitchen is filled in only when neither a room nor a container is given. An empty
        // piece_uid counts as given, which is how a test makes an object without a room.
        if (!champs.contains("piece_uid") && !champs.contains("contenant_id")) champs["piece_uid"] = cuisine;
        return appeler("enregistrer_objet", {{"objet", champs}}).get<std::int64_t>();
    }

    void article_stock(const std::string& categorie, const std::string& nom, double quantite, const std::string& unite,
                       const std::string& emplacement) {
        appeler("enregistrer_article_stock", {{"article", {{"categorie", categorie}, {"nom", nom}, {"quantite", quantite},
                                                           {"unite", unite}, {"emplacement", emplacement}}}});
    }

    Textes designes(const std::string& texte) {
        const auto r = appeler("objets_designes", {{"texte", texte}});
        // A result that is not a list becomes a line no case expects, so a failed command cannot
        // pass for an empty answer.
        return r.is_array() ? r.get<Textes>() : Textes{"(pas une liste)"};
    }

    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
    std::int64_t maison = 0;
    std::string cuisine;
};

TEST_F(ObjetsDesignes, WhatAQuestionDesignatesInOneHousehold) {
    const auto lea = appeler("enregistrer_membre", {{"membre", {{"prenom", "Léa"}, {"categorie", "adulte"}, {"traitements", ""},
                                                                {"allergies", ""}, {"notes", ""}}}});
    appeler("enregistrer_article_sac", {{"article", {{"membre_id", lea}, {"nom", "Piles de rechange"}, {"quantite", 2}, {"present", true}}}});
    appeler("enregistrer_article_sac", {{"article", {{"membre_id", lea}, {"nom", "Couteau pliant"}, {"quantite", 1}, {"present", false}}}});
    objet("piles", "Piles AA", {{"quantite", 8}});
    article_stock("energie", "Piles rechargeables", 4, "", "Tiroir");
    // The spaces around the brand are deliberate: the expected line shows it trimmed.
    objet("libre", "Couteau suisse", {{"piece_uid", ""}, {"marque", " Victorinox "}, {"etiquettes", {"rando", "camping"}}});
    objet("libre", "Riz basmati", {{"quantite", 2.5}});
    objet("libre", "Rizotto");
    // These four names separate the matching rules. "lamp" finds Lampe, Lampadaire and Desk lamp;
    // "lampe" still finds Desk lamp, whose word begins it, but not Lampadaire; the three-letter
    // "lam" finds only Lam, just as "riz" leaves out Rizotto.
    objet("libre", "Lampe");
    objet("libre", "Lampadaire");
    objet("libre", "Desk lamp");
    // The double space and the line break in the notes must come out as single spaces, keeping the
    // answer on one line.
    objet("libre", "Lam", {{"notes", "petite  lame\nde secours"}});
    // A small quantity must keep its two decimals rather than round to zero.
    objet("libre", "Sel", {{"quantite", 0.04}});
    const auto armoire = objet("libre", "Armoire");
    // Armoire holds Boîte, which holds Bougies, so the chain can be checked from both ends. The
    // inner two are given no room, yet their lines show the kitchen.
    const auto boite = objet("libre", "Boîte", {{"contenant_id", armoire}});
    objet("bougies", "Bougies", {{"contenant_id", boite}, {"quantite", 6}});
    objet("arme-poing", "Pistolet");
    objet("munitions", "Cartouches");
    const auto coffre = objet("coffre-armes", "Coffre");
    objet("lampe-torche", "Lampe torche", {{"contenant_id", coffre}});
    // This object and the torch have ordinary kinds; only lying in the weapon safe keeps them out
    // of the answers.
    objet("libre", "Sac de cartouches", {{"contenant_id", coffre}});

    const std::string cuisine_rdc = "Cuisine (rez-de-chaussée)";
    const struct {
        std::string question;
        Textes attendu;
    } cas[] = {
        // "ou" is too short, "sont" and "les" stop words, "piles" loses its s: objects, then bags, then stock.
        {"Où sont les piles ?", {"Piles AA (8) : " + cuisine_rdc, "Piles de rechange (2) : dans le sac d'évacuation de Léa",
                                 "Piles rechargeables (réserve) : 4, Tiroir"}},
        // "rangé" is a stop word; the planned bag item says it is not in the bag yet.
        {"Où ai-je rangé le couteau ?",
         {"Couteau suisse : Sans pièce précise ; marque : Victorinox ; étiquettes : rando, camping",
          "Couteau pliant : prévu dans le sac d'évacuation de Léa, pas encore dedans"}},
        {"riz", {"Riz basmati (2,5) : " + cuisine_rdc}},
        {"lamp", {"Lampe : " + cuisine_rdc, "Lampadaire : " + cuisine_rdc, "Desk lamp : " + cuisine_rdc}},
        // The torch in the weapon safe never shows, though its kind says "lampe torche".
        {"lampe", {"Lampe : " + cuisine_rdc, "Desk lamp : " + cuisine_rdc}},
        {"lam", {"Lam : " + cuisine_rdc + " ; notes : petite lame de secours"}},
        {"pistolet cartouches coffre torche", {}},
        {"sel", {"Sel (0,04) : " + cuisine_rdc}},
        {"bougies", {"Bougies (6) : " + cuisine_rdc + " ; dans « Boîte », lui-même dans « Armoire »"}},
        {"armoire boîte",
         {"Armoire : " + cuisine_rdc + " ; contient : Boîte [dedans : Bougies (6)]", "Boîte : " + cuisine_rdc +
                                                                                    " ; dans « Armoire » ; contient : Bougies (6)"}},
        {"xylophone", {}},
        {"", {}},
    };
    // The questions only read the household, so their order does not matter.
    for (const auto& c : cas) EXPECT_EQ(designes(c.question), c.attendu) << c.question;

    // From here labels, punctuation and the decimal sign follow the new territory, while names
    // typed by the household stay as they are: "2,5" becomes "2.5", but Riz basmati keeps its
    // name.
    appeler("choisir_territoire", {{"id", "us"}, {"etat", "CA"}});
    EXPECT_EQ(designes("rice basmati"), Textes{"Riz basmati (2.5): Cuisine (ground floor)"});
    // The kind's search words count for objects only: the bag's item and the stock article have their names alone.
    EXPECT_EQ(designes("batteries"), Textes{"Piles AA (8): Cuisine (ground floor)"});
    EXPECT_EQ(designes("piles"), (Textes{"Piles AA (8): Cuisine (ground floor)", "Piles de rechange (2): in Léa's go-bag",
                                         "Piles rechargeables (supplies): 4, Tiroir"}));
    // Typed without its circumflex, "boite" must still find Boîte.
    EXPECT_EQ(designes("armoire boite"),
              (Textes{"Armoire: Cuisine (ground floor); contains: Boîte [inside: Bougies (6)]",
                      "Boîte: Cuisine (ground floor); inside « Armoire »; contains: Bougies (6)"}));
}

TEST_F(ObjetsDesignes, PlacesNameTheirRoomsOnlyWhenObjectsLieInTwo) {
    objet("libre", "Gourde bleue");
    EXPECT_EQ(designes("gourde"), Textes{"Gourde bleue : Cuisine (rez-de-chaussée)"});
    const auto chalet = appeler("enregistrer_habitation", {{"habitation", objets::test::lieu_avec_pieces("Chalet", "secondaire")}});
    EXPECT_EQ(designes("gourde"), Textes{"Gourde bleue : Cuisine (rez-de-chaussée)"});  // the chalet holds nothing yet
    // The room is emptied because the default kitchen belongs to the main place. Once this object
    // exists, the place name also appears on the line of the older one.
    objet("libre", "Gourde rouge", {{"habitation_id", chalet}, {"piece_uid", ""}});
    EXPECT_EQ(designes("gourde"), (Textes{"Gourde bleue : « Maison », Cuisine (rez-de-chaussée)",
                                          "Gourde rouge : « Chalet », Sans pièce précise"}));
}

TEST_F(ObjetsDesignes, TwentyLinesAtMostByScoreThenObjectOrder) {
    // Names that hold both words score 4, a weak "solide" in the notes 3, the word alone 2.
    std::vector<std::string> quatre, trois, deux;
    // The three groups are created interleaved, so a list in creation order would fail. Quantities
    // run from 2 to 26, which gives each object a line of its own.
    for (int i = 0; i < 25; ++i) {
        const auto quantite = std::to_string(i + 2);
        if (i % 5 == 0) {
            objet("libre", "Corde solide", {{"quantite", i + 2}});
            quatre.push_back("Corde solide (" + quantite + ") : Cuisine (rez-de-chaussée)");
        } else if (i % 5 == 1) {
            objet("libre", "Corde", {{"quantite", i + 2}, {"notes", "solide"}});
            trois.push_back("Corde (" + quantite + ") : Cuisine (rez-de-chaussée) ; notes : solide");
        } else {
            objet("libre", "Corde", {{"quantite", i + 2}});
            deux.push_back("Corde (" + quantite + ") : Cuisine (rez-de-chaussée)");
        }
    }
    Textes attendu = quatre;
    attendu.insert(attendu.end(), trois.begin(), trois.end());
    // Five lines score 4, five score 3 and fifteen score 2. The cap of twenty leaves room for ten
    // of the last group, and its five latest objects drop out.
    attendu.insert(attendu.end(), deux.begin(), deux.begin() + 10);
    EXPECT_EQ(designes("cordes solides"), attendu);
}

TEST_F(ObjetsDesignes, ATextIsRequired) {
    // Calls the bench directly, since the fixture's helper would count the expected error as a
    // failure. A missing text is an error, whereas an empty one gives an empty list.
    EXPECT_EQ(banc.appeler("objets_designes", json::object()).erreur, "Commande objets_designes : argument « texte » manquant.");
}

}  // namespace
}  // namespace tarvik::app
