/*
 * Checks that a place's plan, the JSON form with its rooms, equipment lists and roof, and the rows
 * of the objets table keep describing the same things. The tests save a plan and look at the rows,
 * or change the rows directly and read the plan back, mostly through the fixture's enregistrer and
 * lu, which share one connection and the same object services. Room uids appear only once a place
 * is saved, so a test saves first, reads the uids, then adds objects. A plan that was read also
 * carries a fingerprint, so it must be read again once the objects have changed.
 */
#include "moteur/objets/equipements_lieu.h"

#include <gtest/gtest.h>

#include "moteur/notifications/faits_foyer.h"
#include "tests/moteur/foyer/aide_foyer.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::objets {
namespace {

using foyer::test::entier;
using foyer::test::lignes;
using foyer::test::texte;
using nlohmann::json;
using tarvik::test::message_de;
using tarvik::test::sans_erreur;

// GoogleTest builds a new fixture for each test, so every test opens its own connection. Expected
// row ids such as 1 to 4 rely on the objets table starting empty.
class PlanObjets : public ::testing::Test {
protected:
    // The place as the interface would send it back after reading it.
    json lu(std::int64_t id) {
        for (const auto& h : foyer::charger_habitations(c_, &services_))
            if (h.id == id) return json::parse(foyer::habitation_en_json(h).dump());
        // This records a failure without stopping the test; the caller goes on with a null JSON
        // value.
        ADD_FAILURE() << "no place " << id;
        return {};
    }
    // The JSON from lu carries the place's id, so saving it updates that place; JSON built by
    // maison has none and creates a new one. Errors leave as exceptions, which the refusal tests
    // catch with message_de.
    std::int64_t enregistrer(const json& j) {
        return foyer::ecrire_habitation(c_, foyer::habitation_depuis_json(j), &services_, test::horloge_objets);
    }
    // Writes the row directly, without going through a plan save, as a change made elsewhere
    // would. An empty piece means an object of the place that is in no room yet, and "toit" stands
    // for the roof. Leaving out x and y gives an object without a position.
    std::int64_t objet(std::int64_t lieu, const std::string& piece, const std::string& genre, double quantite = 1,
                       std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt) {
        Objet o;
        o.habitation_id = lieu;
        o.piece_uid = piece;
        o.genre = genre;
        o.quantite = quantite;
        o.x = x;
        o.y = y;
        return ecrire_objet(c_, o);
    }
    // A storage box in the room with a radio stored in it; answers the box.
    std::int64_t radio_en_caisse(std::int64_t lieu, const std::string& piece) {
        // The radio gets no room of its own, only the box's id, so its room can be found only
        // through the box.
        const auto caisse = objet(lieu, piece, "caisse-rangement");
        Objet dedans;
        dedans.habitation_id = lieu;
        dedans.genre = "radio";
        dedans.contenant_id = caisse;
        ecrire_objet(c_, dedans);
        return caisse;
    }
    // id|room|kind|x|y|quantity|format|removal of every object.
    std::string objets() {
        // Ordering by id keeps the text comparable between calls. In the expected strings ∅ is a
        // NULL, while an empty field is an empty string.
        return lignes(c_, "SELECT id, piece_uid, genre, x, y, quantite, format, motif_retrait FROM objets ORDER BY id");
    }
    std::string uid(const json& lieu, std::size_t piece) { return lieu["pieces"][piece]["uid"].get<std::string>(); }

    base::Connexion c_ = foyer::ouvrir_base_foyer();
    const foyer::ServicesObjetsLieu services_ = services_objets_lieu();
};

json maison(json pieces) {
    auto j = test::lieu_avec_pieces("Maison", "principal");
    j["pieces"] = std::move(pieces);
    return j;
}

TEST_F(PlanObjets, SavingMakesTheObjectsFollowThePlan) {
    // The extinguisher is listed twice on purpose: a kind named twice in a room makes one object
    // of quantity 1. "abri" is no catalogue kind, so it gets no row and lives on only in the
    // room's stored list.
    auto j = maison({{{"niveau", 0}, {"usage", "cuisine"}, {"equipements", {"extincteur", "abri", "extincteur"}},
                      {"positions", {{{"equipement", "extincteur"}, {"x", 0.25}, {"y", 0.5}}}}},
                     {{"niveau", -1}, {"usage", "cave"}, {"equipements", {"chaudiere", "lampe-torche"}},
                      {"quantites", {{"lampe-torche", 3}}}}});
    j["chaudiere"] = "gaz";
    j["toit"] = {{{"equipement", "eolienne"}, {"x", 0.1}, {"y", 0.2}}};
    const auto id = enregistrer(j);
    auto l = lu(id);
    const auto cuisine = uid(l, 0), cave = uid(l, 1);
    // Ids follow the plan: rooms in order, then the roof. The boiler takes its format from the
    // place's "chaudiere" value, and the lamp its 3 from "quantites".
    EXPECT_EQ(objets(), "1|" + cuisine + "|extincteur|0.25|0.5|1.0||\n" +  //
                            "2|" + cave + "|chaudiere|∅|∅|1.0|gaz|\n" +    //
                            "3|" + cave + "|lampe-torche|∅|∅|3.0||\n" +    //
                            "4|toit|eolienne|0.1|0.2|1.0||\n");
    // A catalogue kind reads back as room equipment, the roof item too.
    EXPECT_EQ(l["pieces"][0]["equipements"], json({"extincteur", "abri"}));
    EXPECT_EQ(l["pieces"][1]["equipements"], json({"chaudiere", "lampe-torche"}));
    EXPECT_EQ(l["pieces"][1]["quantites"], json({{"lampe-torche", 3.0}}));
    EXPECT_EQ(l["toit"], json::parse(R"([{"equipement":"eolienne","x":0.1,"y":0.2}])"));

    // Saved back as read: not one row is written.
    c_.executer(
        "CREATE TEMP TABLE ecritures (n INTEGER); CREATE TEMP TRIGGER compter AFTER UPDATE ON objets "
        "BEGIN INSERT INTO ecritures VALUES (1); END;");
    // The trigger counts updates only; a stray insert would show up as an extra row in the next
    // full listing.
    EXPECT_EQ(enregistrer(l), id);
    EXPECT_EQ(entier(c_, "SELECT count(*) FROM ecritures"), 0);

    // The extinguisher moved to the cellar keeps its id; the boiler left the plan.
    l["pieces"][0]["equipements"] = {"abri"};
    // The position goes with the equipment: the kitchen no longer holds the extinguisher, and its
    // new coordinates are given under the cellar.
    l["pieces"][0].erase("positions");
    l["pieces"][1]["equipements"] = {"lampe-torche", "extincteur"};
    l["pieces"][1]["positions"] = {{{"equipement", "extincteur"}, {"x", 0.75}, {"y", 1}}};
    // l can be sent a second time without a new read because the save before it changed no object,
    // so its fingerprint still holds.
    enregistrer(l);
    // Leaving the plan does not delete a row. The boiler keeps its room and format and only gains
    // a removal reason and date.
    EXPECT_EQ(objets(), "1|" + cave + "|extincteur|0.75|1.0|1.0||\n" +            //
                            "2|" + cave + "|chaudiere|∅|∅|1.0|gaz|retire-du-plan\n" +  //
                            "3|" + cave + "|lampe-torche|∅|∅|3.0||\n" +            //
                            "4|toit|eolienne|0.1|0.2|1.0||\n");
    EXPECT_EQ(texte(c_, "SELECT retire_le = date('now') FROM objets WHERE id = 2"), "1");

    // Asked again, the boiler is a new object, taking the place's boiler type;
    // an unplaced first-aid kit of the place is placed before any new one.
    const auto pharmacie = objet(id, "", "pharmacie", 4);
    // A fresh read is needed here: the kit added just above changes the fingerprint, and the old l
    // would be refused.
    l = lu(id);
    l["pieces"][0]["equipements"] = {"chaudiere", "pharmacie"};
    enregistrer(l);
    // The kit keeps its id and its quantity of 4 and only gains a room. The boiler comes right
    // after it as a new row, so the removed row 2 is not brought back to life.
    EXPECT_EQ(lignes(c_, "SELECT id, piece_uid, quantite, format FROM objets WHERE id >= " + std::to_string(pharmacie)),
              std::to_string(pharmacie) + "|" + cuisine + "|4.0|\n" + std::to_string(pharmacie + 1) + "|" + cuisine +
                  "|1.0|gaz\n");

    // A flat has no roof: the turbine leaves the plan.
    l = lu(id);
    // Makes sure the roof is still in the JSON being sent, so its disappearance below comes from
    // the change of dwelling and not from an empty list.
    ASSERT_TRUE(l.contains("toit"));
    l["logement"] = "appartement";
    enregistrer(l);
    EXPECT_EQ(texte(c_, "SELECT motif_retrait FROM objets WHERE genre = 'eolienne'"), "retire-du-plan");
    EXPECT_FALSE(lu(id).contains("toit"));
}

// The room holds three extinguishers of 1 each, 3 in all. Wanting 2 takes one off the last object,
// giving 1, 1, 0, and the emptied row stays. Wanting 5 adds the two extra to the last, giving 1,
// 1, 3.
TEST_F(PlanObjets, WantedQuantitiesSpreadOverTheRoomsObjects) {
    const auto id = enregistrer(maison({{{"niveau", 0}, {"usage", "cuisine"}}}));
    const auto cuisine = uid(lu(id), 0);
    for (int i = 0; i < 3; ++i) objet(id, cuisine, "extincteur");
    struct Cas {
        double voulu;
        const char* attendu;
    };
    for (const Cas& k : {Cas{2, "1.0,1.0,0.0"}, Cas{5, "1.0,1.0,3.0"}}) {
        // Puts the three rows back to 1, since the case before left the last one at 0.
        c_.executer("UPDATE objets SET quantite = 1");
        auto l = lu(id);
        l["pieces"][0]["quantites"] = {{"extincteur", k.voulu}};
        enregistrer(l);
        // The inner ORDER BY feeds the rows to group_concat by id, so the text shows which object
        // took the difference.
        EXPECT_EQ(texte(c_, "SELECT group_concat(printf('%.1f', quantite)) FROM (SELECT quantite FROM objets ORDER BY id)"),
                  k.attendu);
    }
}

// The first boiler holds the place's former type and the last one has no format, so both follow
// the place to gas and then to fuel oil. The pellet boiler differs from the place's type, which
// marks it as set by hand, and it stays.
TEST_F(PlanObjets, ABoilerKeepsAFormatSetByHand) {
    auto j = maison({{{"niveau", 0}, {"usage", "cuisine"}, {"equipements", {"chaudiere"}}}});
    const auto id = enregistrer(j);
    EXPECT_EQ(texte(c_, "SELECT format FROM objets"), "electrique");
    const auto cuisine = uid(lu(id), 0);
    const auto granules = objet(id, cuisine, "chaudiere");
    c_.preparer("UPDATE objets SET format = 'granules' WHERE id = ?1").lier(1, granules).pas();
    const auto vide = objet(id, cuisine, "chaudiere");

    auto l = lu(id);
    l["chaudiere"] = "gaz";
    enregistrer(l);
    // The same l is saved again without a new read, so a change of boiler format alone must not
    // make its fingerprint stale.
    l["chaudiere"] = "fioul";
    enregistrer(l);
    EXPECT_EQ(lignes(c_, "SELECT format FROM objets ORDER BY id"), "fioul\ngranules\nfioul\n");
    // Confirms that the id order used above puts the boiler without format last.
    EXPECT_GT(vide, granules);
}

TEST_F(PlanObjets, ReadingRebuildsTheRoomsFromTheObjectsPresent) {
    const auto id = enregistrer(maison({{{"niveau", 0}, {"usage", "cuisine"}}, {{"niveau", 1}, {"usage", "chambre"}}}));
    const auto l = lu(id);
    const auto cuisine = uid(l, 0), chambre = uid(l, 1);
    objet(id, cuisine, "pharmacie");
    objet(id, cuisine, "extincteur", 1, 0.5, 0.5);
    objet(id, cuisine, "extincteur");
    objet(id, cuisine, "licorne");  // no such kind: ignored
    objet(id, chambre, "detecteur-fumee", 0.5);
    objet(id, chambre, "detecteur-fumee", 0, 0.1, 0.1);
    objet(id, "toit", "antenne-lora");
    objet(id, "toit", "antenne-lora", 1, 0.9, 0.9);
    const auto caisse = radio_en_caisse(id, chambre);
    // The stored list names the shelter corner and a kind that left.
    c_.preparer("UPDATE habitations SET pieces = ?1 WHERE id = ?2")
        .lier(1, R"([{"niveau":0,"usage":"cuisine","dependance":false,"equipements":["gaz","abri","extincteur","abri"],"uid":")" +
                     cuisine + R"("},{"niveau":1,"usage":"chambre","dependance":false,"equipements":[],"uid":")" + chambre +
                     R"("},{"niveau":2,"usage":"bureau","dependance":false,"equipements":["gaz"]}])")
        .lier(2, id)
        .pas();

    auto r = lu(id);
    // The stored order is kept for what is still there: "gaz" has no object and drops out, the
    // second "abri" is merged, and the kit, known only from its object, goes to the end. The two
    // extinguishers add up to 2.0 and the first one gives the position. The kit's quantity of 1 is
    // not written out.
    EXPECT_EQ(r["pieces"][0],
              json::parse(R"({"niveau":0,"usage":"cuisine","dependance":false,"equipements":["abri","extincteur","pharmacie"],)"
                          R"("positions":[{"equipement":"extincteur","x":0.5,"y":0.5}],"quantites":{"extincteur":2.0},"uid":")" +
                          cuisine + R"("})"));
    // The first smoke detector has no position, so the kind has none; the
    // radio in the box does not count while the box is there.
    EXPECT_EQ(r["pieces"][1]["equipements"], json({"detecteur-fumee", "caisse-rangement"}));
    EXPECT_FALSE(r["pieces"][1].contains("positions"));
    // The sum is 0.5 + 0, so an object with quantity 0 still counts as present but adds nothing.
    EXPECT_EQ(r["pieces"][1]["quantites"], json({{"detecteur-fumee", 0.5}}));
    EXPECT_EQ(r["pieces"][2]["equipements"], json({"gaz"})) << "a room without uid is left as stored";
    // Two antennas make one roof entry. The first has no position, so the entry gets the default
    // 0.5, 0.0 and not the second one's 0.9, 0.9.
    EXPECT_EQ(r["toit"], json::parse(R"([{"equipement":"antenne-lora","x":0.5,"y":0.0}])"));

    c_.preparer("UPDATE objets SET retire_le = '2024-06-01' WHERE id = ?1").lier(1, caisse).pas();
    // Once the box is removed, its content counts in the room the box was in.
    EXPECT_EQ(lu(id)["pieces"][1]["equipements"], json({"detecteur-fumee", "radio"}));
}

// The plan's fingerprint goes over the rows in id order, whatever room
// each is in.
TEST_F(PlanObjets, EquipmentRowsComeInIdOrderAcrossRooms) {
    const auto id = enregistrer(maison({{{"niveau", 0}, {"usage", "cuisine"}}, {{"niveau", 1}, {"usage", "chambre"}}}));
    const auto l = lu(id);
    const std::string pieces[] = {uid(l, 0), uid(l, 1)};
    const bool cuisine_d_abord = pieces[0] < pieces[1];
    std::vector<std::int64_t> attendus;
    // The room that sorts last gets the first object.
    for (int i = 0; i < 6; ++i) attendus.push_back(objet(id, pieces[(i % 2 == 0) == cuisine_d_abord ? 1 : 0], "extincteur"));
    std::vector<std::int64_t> lus;
    for (const auto& o : lire_equipements_lieu(c_, id)) lus.push_back(o.id);
    EXPECT_EQ(lus, attendus);
}

// All places are rebuilt from one read of the objects; each must come out
// as when read alone, fingerprint included.
TEST_F(PlanObjets, ThePlacesReadTogetherAreThePlacesReadOneByOne) {
    const auto a = enregistrer(maison({{{"niveau", 0}, {"usage", "cuisine"}}, {{"niveau", 1}, {"usage", "chambre"}}}));
    auto secondaire = maison({{{"niveau", 0}, {"usage", "cuisine"}}});
    secondaire["nom"] = "Chalet";
    secondaire["role"] = "secondaire";
    const auto b = enregistrer(secondaire);
    // Inserted with plain SQL, so no object rows are written for this place and its rooms text
    // alone tells what it holds.
    c_.executer(
        "INSERT INTO habitations (nom, role, pieces) VALUES ('Ancienne', 'repli', "
        "'[{\"niveau\":0,\"usage\":\"cuisine\",\"dependance\":false,\"equipements\":[\"extincteur\"],\"uid\":\"u1\"}]')");
    const auto ancienne = c_.dernier_id();
    const auto la = lu(a), lb = lu(b);
    // The places' objects interleaved by id, on the roof, removed, and a
    // radio in a box.
    for (int i = 0; i < 4; ++i) {
        // Place a gets extinguishers in the kitchen on even turns and smoke detectors in the
        // bedroom on odd ones. Place b's kits are 0.5, 1.5, 2.5 and 3.5, the 8.0 expected further
        // down.
        objet(a, uid(la, i % 2), i % 2 ? "detecteur-fumee" : "extincteur", 1 + i, 0.1 * i, 0.2);
        objet(b, uid(lb, 0), "pharmacie", i + 0.5);
    }
    objet(a, "toit", "antenne-lora", 1, 0.9, 0.9);
    const auto retire = objet(b, uid(lb, 0), "extincteur");
    c_.preparer("UPDATE objets SET retire_le = '2024-06-01' WHERE id = ?1").lier(1, retire).pas();
    radio_en_caisse(a, uid(la, 1));

    const auto ensemble = foyer::charger_habitations(c_, &services_);
    ASSERT_EQ(ensemble.size(), 3u);
    // The household's facts rebuild them from the objects they read.
    const auto faits = notifications::faits_foyer_memorises(c_, &services_, true);
    // Stops the test on a wrong size, because the loop indexes this list with the positions of the
    // other one.
    ASSERT_EQ(faits->habitations->size(), 3u);
    for (std::size_t i = 0; i < ensemble.size(); ++i) {
        const auto& h = ensemble[i];
        SCOPED_TRACE(*h.id);
        const auto seul = foyer::habitation_en_json(foyer::exiger_habitation(c_, *h.id, &services_)).dump();
        // Comparing the dumped text covers every field of the JSON at once, not just the
        // equipment.
        EXPECT_EQ(foyer::habitation_en_json(h).dump(), seul);
        EXPECT_EQ(foyer::habitation_en_json((*faits->habitations)[i]).dump(), seul);
    }
    EXPECT_EQ(ensemble[0].amenagement.pieces[1].equipements, (std::vector<std::string>{"detecteur-fumee", "caisse-rangement"}));
    EXPECT_EQ(ensemble[1].amenagement.pieces[0].quantites.at("pharmacie"), 8.0);
    EXPECT_EQ(ensemble[2].id, ancienne);
    EXPECT_EQ(ensemble[2].amenagement.pieces[0].equipements, std::vector<std::string>{"extincteur"});
}

// Neither place has object rows when it is read, yet one shows its rooms text and the other shows
// empty rooms. What separates them is having been saved with its objects, not the number of rows.
TEST_F(PlanObjets, EquipmentThatLeftThePlaceDoesNotComeBack) {
    // Never saved with its objects: its rooms text still says what it holds.
    c_.executer(
        "INSERT INTO habitations (nom, role, pieces) VALUES ('Ancienne', 'repli', "
        "'[{\"niveau\":0,\"usage\":\"cuisine\",\"dependance\":false,\"equipements\":[\"extincteur\"],\"uid\":\"u1\"}]')");
    const auto ancienne = c_.dernier_id();
    EXPECT_EQ(lu(ancienne)["pieces"][0]["equipements"], json({"extincteur"}));

    const auto id = enregistrer(maison({{{"niveau", 0}, {"usage", "cuisine"}, {"equipements", {"extincteur"}}}}));
    // The last object leaves the place whole (into a go-bag, its row deleted).
    c_.executer("DELETE FROM objets");
    auto l = lu(id);
    EXPECT_EQ(l["pieces"][0]["equipements"], json::array());
    // Saving the empty room as read must not create the extinguisher again.
    enregistrer(l);
    EXPECT_EQ(entier(c_, "SELECT count(*) FROM objets"), 0);

    // A place given the id of a deleted one starts from its rooms text again.
    foyer::supprimer_habitation(c_, id);
    c_.preparer(
          "INSERT INTO habitations (id, nom, role, pieces) VALUES (?1, 'Nouvelle', 'repli', "
          "'[{\"niveau\":0,\"usage\":\"cuisine\",\"dependance\":false,\"equipements\":[\"pharmacie\"],\"uid\":\"u2\"}]')")
        .lier(1, id)
        .pas();
    EXPECT_EQ(lu(id)["pieces"][0]["equipements"], json({"pharmacie"}));
}

TEST_F(PlanObjets, AFormOpenedBeforeTheObjectsChangedIsRefused) {
    const auto id = enregistrer(maison({{{"niveau", 0}, {"usage", "cuisine"}, {"equipements", {"extincteur"}}}}));
    auto perime = lu(id);
    ASSERT_TRUE(perime.contains("version_plan"));
    objet(id, uid(perime, 0), "pharmacie");  // from another window
    // Both tables are captured, so a refusal that came after the new name was written would be
    // noticed.
    const auto avant = objets() + lignes(c_, "SELECT * FROM habitations");
    perime["nom"] = "Renommée";
    EXPECT_EQ(message_de([&] { enregistrer(perime); }),
              "Les équipements de ce lieu ont changé depuis l'ouverture du formulaire : rouvrez-le, rien n'a été "
              "enregistré.");
    EXPECT_EQ(objets() + lignes(c_, "SELECT * FROM habitations"), avant);

    // Read again, the newcomer is on the form and stays.
    auto frais = lu(id);
    frais["nom"] = "Renommée";
    EXPECT_EQ(message_de([&] { enregistrer(frais); }), sans_erreur);
    EXPECT_EQ(entier(c_, "SELECT count(*) FROM objets WHERE retire_le IS NULL"), 2);
    // A caller that sends no fingerprint saves as before.
    frais.erase("version_plan");
    // The form does not know about this radio. Without a fingerprint nothing stops the save, which
    // takes the form's list as the whole truth and removes the radio from the plan.
    objet(id, uid(frais, 0), "radio");
    EXPECT_EQ(message_de([&] { enregistrer(frais); }), sans_erreur);
    EXPECT_EQ(texte(c_, "SELECT motif_retrait FROM objets WHERE genre = 'radio'"), "retire-du-plan");
}

TEST_F(PlanObjets, ASaveIsWholeOrNothing) {
    const auto id = enregistrer(maison({{{"niveau", 0}, {"usage", "cuisine"}, {"equipements", {"extincteur"}}}}));
    const auto avant = objets() + lignes(c_, "SELECT * FROM habitations") + lignes(c_, "SELECT * FROM taches");
    // Created after the first save, which has to insert the extinguisher. From here on any new
    // object makes SQLite abort the statement.
    c_.executer("CREATE TEMP TRIGGER refuser BEFORE INSERT ON objets BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    auto l = lu(id);
    l["nom"] = "Renommée";
    l["chauffage_combustion"] = true;
    // Swapping the extinguisher for a kit calls for both a removal and an insert, so the failing
    // insert must also undo the removal, the new name and any task the save wrote.
    l["pieces"][0]["equipements"] = {"pharmacie"};
    EXPECT_NE(message_de([&] { enregistrer(l); }).find("disque plein"), std::string::npos);
    // The same failure for a place that does not exist yet: its own row must not remain without
    // its objects.
    auto nouvelle = maison({{{"niveau", 0}, {"usage", "wc"}, {"equipements", {"radio"}}}});
    nouvelle["nom"] = "Autre";
    EXPECT_NE(message_de([&] { enregistrer(nouvelle); }).find("disque plein"), std::string::npos);
    EXPECT_EQ(objets() + lignes(c_, "SELECT * FROM habitations") + lignes(c_, "SELECT * FROM taches"), avant);
    // A failed save has to close its transaction, or later writes on this connection would land
    // inside it.
    EXPECT_FALSE(c_.en_transaction());
}

TEST_F(PlanObjets, AnUnreadableStoredPlanIsNeitherReplacedNorEmptied) {
    const auto id = enregistrer(maison({{{"niveau", 0}, {"usage", "cuisine"}, {"equipements", {"extincteur"}}}}));
    auto l = lu(id);
    // The level is stored as 1.0, a decimal number where the reader insists on an integer. l was
    // read before this, so the form itself is well formed.
    c_.preparer("UPDATE habitations SET pieces = ?1 WHERE id = ?2").lier(1, R"([{"niveau":1.0,"usage":"cuisine"}])").lier(2, id).pas();
    const auto avant = objets() + lignes(c_, "SELECT * FROM habitations");
    // An empty room list would normally remove the extinguisher from the plan. The refusal has to
    // come first, leaving both the object and the unreadable text as they were.
    l["pieces"] = json::array();
    EXPECT_EQ(message_de([&] { enregistrer(l); }),
              "Le plan enregistré de ce lieu est illisible : il est conservé tel quel et rien n'a été enregistré: "
              "champ « pieces[0].niveau » : entier attendu");
    EXPECT_EQ(objets() + lignes(c_, "SELECT * FROM habitations"), avant);
}

}  // namespace
}  // namespace tarvik::objets
