/*
 * Sends dictated text to the interpreter_foyer_dicte command and checks the exact JSON reply:
 * "moi, ma femme" gives two adults, "vingt et un Chiens" 21 animals, and "des Chats", having no
 * number, goes to a_preciser.
 */
#include <gtest/gtest.h>

#include "tests/app/commandes_kit.h"

namespace tarvik::app::test {
namespace {

TEST(CommandesSaisieVocale, HouseholdDescriptionNeedsNoHouseholdAndKeepsKeyOrder) {
    BancCommandes banc;  // no household open: the command reads none
    const auto r = banc.appeler("interpreter_foyer_dicte", {{"texte", "moi, ma femme et vingt et un Chiens, des Chats"}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.texte, R"({"adultes":2,"enfants":0,"bebes":0,"animaux":21,"a_preciser":["Chats"]})");
    EXPECT_TRUE(banc.appeler("interpreter_foyer_dicte").erreur);
    EXPECT_TRUE(banc.appeler("interpreter_foyer_dicte", {{"texte", 3}}).erreur);
}

}  // namespace
}  // namespace tarvik::app::test
