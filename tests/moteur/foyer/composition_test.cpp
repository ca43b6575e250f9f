#include "moteur/foyer/composition.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

TEST(CompositionFoyer, AgeBandFromYearOfBirthElseFromCategory) {
    const std::int64_t an = 2030;
    struct Cas {
        const char* categorie;
        std::optional<std::int64_t> naissance;
        const char* tranche;
    };
    const Cas cas[] = {
        {"adulte", an - 2, "bebe"},         {"enfant", an, "bebe"},           {"animal", an - 2, "animal"},
        {"adulte", an - 3, "petit-enfant"}, {"bebe", an - 5, "petit-enfant"}, {"adulte", an - 6, "enfant"},
        {"adulte", an - 11, "enfant"},      {"enfant", an - 12, "adolescent"}, {"enfant", an - 17, "adolescent"},
        {"enfant", an - 18, "adulte"},      {"bebe", 1890, "bebe"},           {"bebe", 1900, "bebe"},
        {"enfant", an + 1, "enfant"},       {"adulte", an + 1, "adulte"},     {"enfant", std::nullopt, "enfant"},
        {"bebe", std::nullopt, "bebe"},     {"adulte", std::nullopt, "adulte"}, {"chat", std::nullopt, "adulte"},
        {"adulte", an - 4, "petit-enfant"}, {"animal", std::nullopt, "animal"},
    };
    for (const auto& k : cas) {
        Membre m;
        m.categorie = k.categorie;
        m.annee_naissance = k.naissance;
        EXPECT_EQ(tranche_du_membre(m, an), k.tranche) << k.categorie << " " << k.naissance.value_or(0);
    }
}

TEST(CompositionFoyer, SpecialNeedsKeepTheFixedOrderAndExactItems) {
    auto c = ouvrir_base_foyer();
    using Liste = std::vector<std::string>;
    EXPECT_EQ(lire_besoins_particuliers(c), Liste{});
    struct Cas {
        const char* texte;
        Liste attendu;
    };
    const Cas cas[] = {{"", {}},
                       {"autre,inconnu", {}},
                       {"sans-voiture,aines,aines,autre", {"aines", "sans-voiture"}},
                       {"mobilite-reduite, aines", {"mobilite-reduite"}},
                       {"Aines,sante-electrique", {"sante-electrique"}},
                       {",mobilite-reduite,", {"mobilite-reduite"}},
                       {"aines,mobilite-reduite,sante-electrique,sans-voiture",
                        {"aines", "mobilite-reduite", "sante-electrique", "sans-voiture"}}};
    for (const auto& k : cas) {
        ecrire_reglage(c, "besoins", k.texte);
        EXPECT_EQ(lire_besoins_particuliers(c), k.attendu) << k.texte;
    }
}

TEST(CompositionFoyer, CarriersAndRetainedScenarios) {
    auto c = ouvrir_base_foyer();
    c.executer("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'A', 'adulte'), (2, 'B', 'enfant');"
               "UPDATE membres SET porte_par = 1 WHERE id = 2;"
               "INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal'), (2, 'Chalet', 'secondaire');"
               "INSERT INTO habitation_scenarios VALUES (1, 'socle'), (1, 'inondation'), (2, 'socle');");
    using Lien = std::pair<std::int64_t, std::optional<std::int64_t>>;
    EXPECT_EQ(lire_porte_par(c), (std::vector<Lien>{{1, std::nullopt}, {2, 1}}));
    auto scenarios = lire_scenarios_foyer(c);
    std::sort(scenarios.begin(), scenarios.end());
    EXPECT_EQ(scenarios, (std::vector<std::string>{"inondation", "socle"}));
}

}  // namespace
}  // namespace tarvik::foyer
