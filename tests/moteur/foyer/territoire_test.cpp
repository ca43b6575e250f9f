#include "moteur/foyer/territoire.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "moteur/foyer/ouverture.h"
#include "tests/moteur/foyer/aide_foyer.h"
#include "tests/kit/chemins.h"

namespace tarvik::foyer {
namespace {

using test::entier;

// Small stand-ins for the preparation engine's tables: only what the
// report looks at, with the one title these records fix.
const TablesDuTerritoire& tables_essai(Territoire t) {
    static const TablesDuTerritoire france{
        {{"socle", "Socle", ""}, {"inondation", "Inondation", ""}, {"submersion", "Submersion marine et tsunami", ""},
         {"nucleaire", "Accident nucléaire", ""}},
        {{"socle", "eau", "Stocker de l'eau"}, {"inondation", "compteur", "Repérer le compteur"},
         {"submersion", "digue", "Connaître la digue"}, {"socle", "radio", "Avoir une radio"}}};
    static const TablesDuTerritoire etats_unis{
        {{"socle", "Basics", ""}, {"inondation", "Flood", ""}, {"tornade", "Tornado", ""}},
        {{"socle", "eau", "Stocker de l'eau"}, {"inondation", "compteur", "Find the meter"}}};
    static const TablesDuTerritoire royaume_uni{{{"socle", "Basics", ""}}, {}};
    switch (t) {
        case Territoire::etats_unis: return etats_unis;
        case Territoire::royaume_uni: return royaume_uni;
        case Territoire::france: break;
    }
    return france;
}

class RapportTerritoire : public ::testing::Test {
protected:
    void SetUp() override {
        // Dwelling rows straight in SQL: their records belong to another module.
        c.executer(
            "INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal'), (2, 'Chalet', 'secondaire');"
            "INSERT INTO habitation_scenarios VALUES (1, 'submersion'), (1, 'inondation'), (1, 'socle'), (1, 'perso'),"
            " (1, 'nucleaire');"
            "INSERT INTO taches (id, habitation_id, scenario, cle, texte, fait_le) VALUES"
            " (10, 1, 'inondation', 'compteur', 'Repérer le compteur', '2024-01-01'),"
            " (11, 1, 'socle', 'eau', 'Stocker de l''eau', '2024-01-01'),"
            " (12, 1, 'socle', 'radio', 'Avoir une radio', '2024-01-01'),"
            " (13, 1, 'submersion', 'digue', 'Connaître la digue', NULL),"
            " (14, 1, 'socle', NULL, 'Ma tâche', '2024-01-01'),"
            " (15, 2, 'submersion', 'digue', 'Connaître la digue', '2024-02-02');"
            "INSERT INTO plans_crise (habitation_id, scenario) VALUES (2, 'submersion'), (2, 'inondation');"
            "INSERT INTO operation (id, scenario, habitation_id) VALUES (1, 'nucleaire', NULL);");
    }
    base::Connexion c = ouvrir_base_foyer();
};

TEST_F(RapportTerritoire, FranceToUnitedStatesReportsWhatOnlyFranceKnows) {
    const auto r = elements_ancien_territoire(c, Territoire::etats_unis, tables_essai);
    EXPECT_EQ(serialiser_changement_territoire(r).dump(),
              R"({"ancien":"fr","nouveau":"us","elements":[)"
              R"({"genre":"scenario","habitation_id":1,"habitation":"Maison","scenario":"submersion","titre":"Submersion marine et tsunami","tache_id":null,"texte":null,"retire":false},)"
              R"({"genre":"scenario","habitation_id":1,"habitation":"Maison","scenario":"nucleaire","titre":"Accident nucléaire","tache_id":null,"texte":null,"retire":false},)"
              R"({"genre":"consigne","habitation_id":1,"habitation":"Maison","scenario":"inondation","titre":"Inondation","tache_id":10,"texte":"Repérer le compteur","retire":false},)"
              R"({"genre":"consigne","habitation_id":1,"habitation":"Maison","scenario":"socle","titre":"Socle","tache_id":12,"texte":"Avoir une radio","retire":true},)"
              R"({"genre":"consigne","habitation_id":2,"habitation":"Chalet","scenario":"submersion","titre":"Submersion marine et tsunami","tache_id":15,"texte":"Connaître la digue","retire":true},)"
              R"({"genre":"plan-crise","habitation_id":2,"habitation":"Chalet","scenario":"submersion","titre":"Submersion marine et tsunami","tache_id":null,"texte":null,"retire":false},)"
              R"({"genre":"operation","habitation_id":null,"habitation":null,"scenario":"nucleaire","titre":"Accident nucléaire","tache_id":null,"texte":null,"retire":false}]})");
    // The report changes nothing.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM habitation_scenarios"), 5);
}

TEST_F(RapportTerritoire, SameTerritoryOrMissingSettingReportsNothing) {
    EXPECT_TRUE(elements_ancien_territoire(c, Territoire::france, tables_essai).elements.empty());
    ecrire_reglage(c, "territoire", " US ");
    const auto r = elements_ancien_territoire(c, Territoire::etats_unis, tables_essai);
    EXPECT_EQ(r.ancien, Territoire::etats_unis);
    EXPECT_TRUE(r.elements.empty());
    // Back to France: French-only scenarios are not the former territory's
    // own, but the task whose instruction differs is reported with the former text.
    const auto retour = elements_ancien_territoire(c, Territoire::france, tables_essai);
    ASSERT_EQ(retour.elements.size(), 1u);
    EXPECT_EQ(element_en_json(retour.elements[0]).dump(),
              R"({"genre":"consigne","habitation_id":1,"habitation":"Maison","scenario":"inondation","titre":"Flood",)"
              R"("tache_id":10,"texte":"Find the meter","retire":false})");
}

TEST_F(RapportTerritoire, KeptReportReadsBackAndItsElementsAreTestedAgain) {
    const auto r = elements_ancien_territoire(c, Territoire::etats_unis, tables_essai);
    const auto relu = lire_changement_territoire(serialiser_changement_territoire(r).dump());
    EXPECT_EQ(serialiser_changement_territoire(relu), serialiser_changement_territoire(r));
    for (const auto& e : relu.elements) EXPECT_TRUE(existe_element_territoire(c, e)) << e.genre << " " << e.scenario;

    c.executer("DELETE FROM habitation_scenarios WHERE scenario = 'submersion'; UPDATE taches SET fait_le = NULL "
               "WHERE id = 10; DELETE FROM plans_crise; DELETE FROM operation;");
    std::vector<std::string> restent;
    for (const auto& e : relu.elements)
        if (existe_element_territoire(c, e)) restent.push_back(e.genre + ":" + e.scenario);
    EXPECT_EQ(restent, (std::vector<std::string>{"scenario:nucleaire", "consigne:socle", "consigne:submersion"}));
    ElementAncienTerritoire inconnu;
    inconnu.genre = "scenario'; DROP TABLE membres; --";
    EXPECT_FALSE(existe_element_territoire(c, inconnu));
}

TEST(RecordsTerritoire, ReadingRefusesWhatIsMissingOrRepeated) {
    const std::string element = R"({"genre":"scenario","scenario":"x","titre":"X","retire":true})";
    auto rapport = [](const std::string& elements) { return R"({"ancien":"fr","nouveau":"uk","elements":[)" + elements + "]}"; };
    const auto lu = lire_changement_territoire(rapport(element));
    ASSERT_EQ(lu.elements.size(), 1u);
    EXPECT_EQ(lu.elements[0].habitation_id, std::nullopt);
    EXPECT_EQ(lu.elements[0].texte, std::nullopt);
    struct Cas {
        std::string texte;
        const char* morceau;  // in the French sentence
    };
    const Cas cas[] = {
        {rapport(R"({"scenario":"x","titre":"X","retire":true})"), "champ « genre » manquant"},
        {rapport(R"({"genre":"scenario","titre":"X","retire":true})"), "champ « scenario » manquant"},
        {rapport(R"({"genre":"scenario","scenario":"x","retire":true})"), "champ « titre » manquant"},
        {rapport(R"({"genre":"scenario","scenario":"x","titre":"X"})"), "champ « retire » manquant"},
        {rapport(R"({"genre":"scenario","scenario":"x","titre":"X","retire":"oui"})"), "champ « retire » : booléen attendu"},
        {rapport(R"({"genre":"scenario","scenario":"x","titre":"X","retire":true,"tache_id":1.5})"),
         "champ « tache_id » : entier attendu"},
        {rapport(R"({"genre":"a","genre":"b","scenario":"x","titre":"X","retire":true})"), "genre"},
        {R"({"ancien":"fr","nouveau":"de","elements":[]})", "territoire inconnu : de"},
        {R"({"ancien":"fr","nouveau":"uk"})", "champ « elements » manquant"},
        {"{", ""},
    };
    for (const auto& k : cas) {
        try {
            lire_changement_territoire(k.texte);
            ADD_FAILURE() << k.texte;
        } catch (const Erreur& e) {
            EXPECT_NE(e.texte(Langue::francais).find(k.morceau), std::string::npos) << e.texte(Langue::francais);
        }
    }
}

TEST(RecordsTerritoire, UkNationsAndRefusalTexts) {
    struct Cas {
        const char* texte;
        const char* anglais;  // nullptr: none
    };
    for (const Cas& k : {Cas{"  wls ", "Wales"}, Cas{"ENG", "England"}, Cas{"nIr", "Northern Ireland"},
                         Cas{"\tsct\n", "Scotland"}, Cas{"Wales", nullptr}, Cas{"EN", nullptr}, Cas{"W LS", nullptr},
                         Cas{"", nullptr}}) {
        const auto n = nation_uk(k.texte);
        ASSERT_EQ(n.has_value(), k.anglais != nullptr) << k.texte;
        if (n) {
            EXPECT_EQ(n->anglais, k.anglais);
        }
    }
    EXPECT_EQ(nation_uk("sct")->francais, "Écosse");
    EXPECT_EQ(nation_uk("wls")->francais, "pays de Galles");
    using G = ErreurTerritoire::Genre;
    EXPECT_EQ((ErreurTerritoire{G::territoire_inconnu, "de"}.texte()), "territoire inconnu : de");
    EXPECT_EQ((ErreurTerritoire{G::etat_inconnu, "ZZ"}.texte()), "État inconnu : ZZ");
    EXPECT_EQ((ErreurTerritoire{G::nation_inconnue, "X"}.texte()), "nation inconnue : X");
    EXPECT_EQ((ErreurTerritoire{G::comte_sans_etat, ""}.erreur().texte(Langue::anglais)), "choose the state before the county");
}

}  // namespace
}  // namespace tarvik::foyer

namespace tarvik::foyer {
namespace {

std::string fichier_de_test(const std::string& relatif) {
    std::ifstream f(tarvik::test::donnees_test() + "/" + relatif);
    std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!texte.empty() && texte.back() == '\n') texte.pop_back();
    return texte;
}

TEST(RecordsTerritoire, StoredFormMatchesTheCheckedInFile) {
    ChangementTerritoire c;
    c.ancien = Territoire::france;
    c.nouveau = Territoire::royaume_uni;
    EXPECT_EQ(serialiser_changement_territoire(c).dump(), R"({"ancien":"fr","nouveau":"uk","elements":[]})");

    ElementAncienTerritoire consigne;
    consigne.genre = "consigne";
    consigne.habitation_id = 3;
    consigne.habitation = "Maison";
    consigne.scenario = "barrage";
    consigne.titre = "Rupture de barrage";
    consigne.tache_id = 42;
    consigne.texte = "Savoir reconnaître la corne de brume des barrages";
    consigne.retire = true;
    ElementAncienTerritoire plan;
    plan.genre = "plan-crise";
    plan.habitation_id = 3;
    plan.habitation = "Maison";
    plan.scenario = "barrage";
    plan.titre = "Rupture de barrage";
    ElementAncienTerritoire operation;  // tied to no place
    operation.genre = "operation";
    operation.scenario = "avalanche";
    operation.titre = "Avalanche";
    c.elements = {consigne, plan, operation};
    const std::string attendu = fichier_de_test("preparation/changement_territoire.json");
    EXPECT_EQ(serialiser_changement_territoire(c).dump(), attendu);
    EXPECT_EQ(serialiser_changement_territoire(lire_changement_territoire(attendu)).dump(), attendu);
}

}  // namespace
}  // namespace tarvik::foyer
