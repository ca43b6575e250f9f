#include "moteur/commun/erreur.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "moteur/foyer/territoire.h"

namespace tarvik {
namespace {

TEST(Erreur, BilingualRefusalFollowsTheLanguageAndFrenchOnlyStaysFrench) {
    const Erreur refus = message_bilingue("Quantité invalide.", "Invalid quantity.");
    EXPECT_EQ(refus.texte(Langue::francais), "Quantité invalide.");
    EXPECT_EQ(refus.texte(Langue::anglais), "Invalid quantity.");
    EXPECT_STREQ(refus.what(), "Quantité invalide.");

    const Erreur seul("Données personnelles verrouillées : déverrouillez Tarvik.");
    EXPECT_EQ(seul.texte(Langue::anglais), "Données personnelles verrouillées : déverrouillez Tarvik.");
}

TEST(Erreur, ContextsChainOutermostFirstAndKeepEachTwin) {
    const Erreur e = message_bilingue("Scénario inconnu : crue", "Unknown scenario: crue")
                         .avec_contexte("enregistrement du plan")
                         .avec_contexte("Plan de crise", "Crisis plan");
    EXPECT_EQ(e.texte(Langue::francais), "Plan de crise: enregistrement du plan: Scénario inconnu : crue");
    EXPECT_EQ(e.texte(Langue::anglais), "Crisis plan: enregistrement du plan: Unknown scenario: crue");
    EXPECT_STREQ(e.what(), "Plan de crise: enregistrement du plan: Scénario inconnu : crue");
}

TEST(Erreur, ATerritoryChoiceErrorIsShownInTheInterfaceLanguage) {
    const foyer::ErreurTerritoire refus{foyer::ErreurTerritoire::Genre::territoire_inconnu, "gb"};
    const Erreur e = refus.erreur().avec_contexte("choix du territoire");
    EXPECT_EQ(e.texte(Langue::francais), "choix du territoire: " + refus.texte());
    EXPECT_EQ(e.texte(Langue::anglais), "choix du territoire: unknown country: gb");
}

TEST(Erreur, SystemFailureNamesTheOperationThenTheSystemText) {
    const Erreur e = Erreur::systeme("lecture de /donnees/verrou.json", ENOENT);
    EXPECT_EQ(e.texte(Langue::francais), "lecture de /donnees/verrou.json: No such file or directory");
    ASSERT_EQ(e.messages().size(), 2u);
}

}  // namespace
}  // namespace tarvik
