#include "moteur/foyer/spots.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using namespace test;

TEST(Spots, KeyChangeMergesIntoAFollowedTargetAndMovesContributions) {
    auto c = ouvrir_base_foyer();
    c.executer(
        "INSERT INTO spot_abonnements VALUES ('local:3', 'Puits', 'eau', 100, 900), ('radio:9', 'Ancien', 'x', 50, 400), "
        "('local:4', 'Seul', 'y', 10, 10)");
    c.executer("INSERT INTO spot_contributions (cle_spot, texte, le_ms) VALUES ('local:3', 'a', 1), ('local:4', 'b', 2)");
    changer_cle_spot(c, "local:3", "radio:9");
    EXPECT_EQ(lignes(c, "SELECT * FROM spot_abonnements ORDER BY cle_spot"),
              "local:4|Seul|y|10|10\nradio:9|Puits|eau|50|900\n");
    EXPECT_EQ(lignes(c, "SELECT cle_spot, texte FROM spot_contributions ORDER BY id"), "radio:9|a\nlocal:4|b\n");

    // Back again: the later vu_le_ms is kept, never lowered.
    c.executer("UPDATE spot_abonnements SET vu_le_ms = 1000 WHERE cle_spot = 'radio:9'");
    changer_cle_spot(c, "radio:9", "local:3");
    EXPECT_EQ(texte(c, "SELECT abonne_le_ms || '|' || vu_le_ms FROM spot_abonnements WHERE cle_spot = 'local:3'"), "50|1000");

    // Unfollowed: only the contributions move; the same key changes nothing.
    changer_cle_spot(c, "local:4", "local:4");
    c.executer("DELETE FROM spot_abonnements WHERE cle_spot = 'local:4'");
    changer_cle_spot(c, "local:4", "radio:12");
    EXPECT_EQ(lignes(c, "SELECT cle_spot FROM spot_contributions ORDER BY id"), "local:3\nradio:12\n");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM spot_abonnements WHERE cle_spot = 'radio:12'"), 0);
}

TEST(Spots, RadioLinkStoresNullWhenWithdrawnAndReadersKeepTheirOrder) {
    auto c = ouvrir_base_foyer();
    c.executer("INSERT INTO elements_carte (id, genre, nom, geometrie) VALUES (5, 'point', 'P', '{}')");
    lier_objet_radio_element_carte(c, 5, "314");
    EXPECT_EQ(texte(c, "SELECT objet_radio FROM elements_carte"), "314");
    lier_objet_radio_element_carte(c, 5, std::nullopt);
    EXPECT_EQ(entier(c, "SELECT objet_radio IS NULL FROM elements_carte"), 1);
    lier_objet_radio_element_carte(c, 99, "1");  // no such element: no error

    c.executer("INSERT INTO spot_abonnements VALUES ('a', 'A', '', 1, 1), ('b', 'B', '', 3, 3)");
    c.executer(
        "INSERT INTO spot_contributions (id, cle_spot, auteur, etat, texte, le_ms) VALUES "
        "(2, 'a', 'moi', 'ouvert', 't2', 5), (1, 'a', 'moi', NULL, 't1', 5), (3, 'b', '', NULL, 't0', 1)");
    const auto abonnements = lire_abonnements_spots(c);
    ASSERT_EQ(abonnements.size(), 2u);
    EXPECT_EQ(abonnements[0].cle_spot, "b");
    EXPECT_EQ(abonnement_spot_json(abonnements[1]).dump(),
              R"({"cle_spot":"a","nom":"A","categorie":"","abonne_le_ms":1,"vu_le_ms":1})");
    const auto contributions = lire_contributions_spots(c);
    ASSERT_EQ(contributions.size(), 3u);
    EXPECT_EQ(contributions[0].texte, "t0");
    EXPECT_EQ(contributions[1].id, 1);
    EXPECT_EQ(contribution_spot_json(contributions[2]).dump(),
              R"({"id":2,"cle_spot":"a","auteur":"moi","genre":"observation","etat":"ouvert","gravite":null,"texte":"t2","le_ms":5})");

    effacer_abonnement_spot(c, "a");
    EXPECT_EQ(lignes(c, "SELECT cle_spot FROM spot_abonnements UNION ALL SELECT cle_spot FROM spot_contributions"), "b\nb\n");
    // Spot rows stay on this device: nothing of them in the sync log.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_lignes WHERE tab LIKE 'spot%'"), 0);
}

}  // namespace
}  // namespace tarvik::foyer
