// The texts the core gives in French only (emergency numbers, the French
// task catalogue and its instructions, the scenarios, the exposures, the
// review findings, the reasons of the law absences) are shown in English
// through the interface's dictionaries: each must be there, word for word
// in French and with an English twin, or an English page shows it French.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <span>
#include <string>

#include "moteur/calculs/inventaire_csv.h"
#include "moteur/commun/ressources.h"
#include "moteur/juridiction/lois.h"
#include "moteur/notifications/faits_foyer.h"
#include "moteur/preparation/guides_plans_crise.h"
#include "moteur/preparation/numeros_urgence.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/preparation/profils.h"
#include "moteur/preparation/revue.h"
#include "moteur/preparation/vocabulaire_plan_familial.h"
#include "tests/kit/dictionnaires.h"
#include "tests/kit/kit.h"

namespace tarvik::preparation {
namespace {

const auto dictionnaire = tarvik::test::dictionnaire_interface;

class TextesFrancaisDuCoeur : public ::testing::Test {
protected:
    // The French entry must be the core's text; the English one must exist.
    void attendre(const std::string& section, const std::string& cle, std::string_view texte) {
        const auto francais = fr_[section].value(cle, std::string("(none)"));
        EXPECT_EQ(francais, texte) << section << "." << cle;
        EXPECT_TRUE(en_[section].contains(cle)) << section << "." << cle << " has no English";
    }
    nlohmann::json fr_ = dictionnaire("fr.json");
    nlohmann::json en_ = dictionnaire("en.json");
};

TEST_F(TextesFrancaisDuCoeur, EmergencyNumbersOfEveryTerritory) {
    const std::pair<foyer::Territoire, std::string> territoires[] = {
        {foyer::Territoire::france, "fr"}, {foyer::Territoire::etats_unis, "us"}, {foyer::Territoire::royaume_uni, "uk"}};
    for (const auto& [territoire, id] : territoires)
        for (const auto& n : numeros_urgence(territoire)) {
            const std::string cle = id + "." + std::string(n.cle);
            attendre("numeros", cle, n.libelle);
            if (n.note) attendre("numeros", cle + ".detail", *n.note);
        }
}

TEST_F(TextesFrancaisDuCoeur, FrenchPreparationTasksAndInstructions) {
    std::size_t taches = 0, consignes = 0;
    for (const auto& t : catalogue_du_territoire(foyer::Territoire::france))
        if (t.phase == Phase::avant) {
            attendre("taches", t.scenario + "." + t.cle, t.texte);
            ++taches;
        } else {
            attendre("consignes", t.scenario + "." + t.cle, t.texte);
            ++consignes;
        }
    EXPECT_GT(taches, 0u);
    EXPECT_EQ(fr_["taches"].size(), taches) << "an entry the catalogue no longer has";
    EXPECT_GT(consignes, 0u);
    EXPECT_EQ(fr_["consignes"].size(), consignes) << "an entry the catalogue no longer has";
}

TEST_F(TextesFrancaisDuCoeur, FrenchWaterAssumption) {
    attendre("hypotheses", "eau", notifications::hypothese_eau_territoire(foyer::Territoire::france));
}

TEST_F(TextesFrancaisDuCoeur, FrenchScenarios) {
    for (const auto& s : scenarios_du_territoire(foyer::Territoire::france)) {
        attendre("scenarios", std::string(s.id), s.titre);
        attendre("scenarios", std::string(s.id) + ".resume", s.resume);
    }
    EXPECT_EQ(fr_["scenarios"].size(), 2 * scenarios_du_territoire(foyer::Territoire::france).size());
}

TEST_F(TextesFrancaisDuCoeur, FrenchFamilyPlanTasksAndReminders) {
    for (const auto& t : taches_plan_familial(foyer::Territoire::france)) {
        attendre("taches_plan", std::string(t.id), t.libelle);
        if (!t.detail.empty()) attendre("taches_plan", std::string(t.id) + ".detail", t.detail);
    }
    const auto rappels = rappels_plan_familial(foyer::Territoire::france);
    for (std::size_t i = 0; i < rappels.size(); ++i) attendre("rappels_plan", "r" + std::to_string(i + 1), rappels[i].texte);
    EXPECT_EQ(fr_["rappels_plan"].size(), rappels.size()) << "a reminder the core no longer has";
}

TEST_F(TextesFrancaisDuCoeur, FrenchCrisisPlanGuidesAndQuestions) {
    const auto& tables = tables_plans_crise(foyer::Territoire::france);
    std::size_t sections = 0;
    for (const auto& g : tables.guides) {
        const std::pair<const char*, const std::optional<TexteSource>*> parties[] = {
            {"abri", &g.abri}, {"lieux", &g.lieux}, {"parcours", &g.parcours}, {"sans_voiture", &g.sans_voiture}};
        attendre("guides_plans", g.scenario + ".conduite", g.conduite.texte);
        ++sections;
        for (const auto& [nom, partie] : parties)
            if (*partie) {
                attendre("guides_plans", g.scenario + "." + nom, (*partie)->texte);
                ++sections;
            }
    }
    EXPECT_EQ(fr_["guides_plans"].size(), sections) << "an entry the guides no longer have";
    for (const auto& q : tables.questions) attendre("questions_plan", q.scenario + "." + q.cle, q.texte);
    EXPECT_EQ(fr_["questions_plan"].size(), tables.questions.size()) << "a question the core no longer has";
}

// The placeholders of a template, in order.
std::vector<std::string> parametres(const std::string& modele) {
    static const std::regex accolades(R"(\{(\w+)\})");
    std::vector<std::string> noms;
    for (std::sregex_iterator i(modele.begin(), modele.end(), accolades), fin; i != fin; ++i) noms.push_back((*i)[1]);
    std::sort(noms.begin(), noms.end());
    return noms;
}

// A template as the pages read it: its text word for word, each
// placeholder standing for any figure or name.
bool rempli_par(const std::string& modele, const std::string& texte) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    static const std::regex place(R"(\\\{\w+\\\})");
    const auto echappe = std::regex_replace(modele, special, R"(\$&)");
    return std::regex_match(texte, std::regex(std::regex_replace(echappe, place, R"([\s\S]+?)")));
}

// The French review of places that between them raise the findings a
// French household meets, each finding and each exposure reason matched
// against the templates of the dictionaries.
TEST_F(TextesFrancaisDuCoeur, FindingsAndExposuresOfAFrenchReview) {
    base::Connexion c = foyer::ouvrir_base_foyer();
    foyer::ecrire_reglage(c, "territoire", "fr");
    c.executer(
        "INSERT INTO membres (id, prenom, categorie, traitements, allergies) VALUES "
        "(1, 'Anne', 'adulte', 'insuline', 'arachide'), (2, 'Lou', 'bebe', '', ''), (3, 'Rex', 'animal', '', '');"
        "INSERT INTO sac_articles (membre_id, nom, present) VALUES (1, 'Eau', 0);"
        "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption) VALUES "
        "('eau', 'Eau', 1.5, 'L', 'cave', '2025-02-01'), ('eau', 'Eau', 1, 'L', 'cave', '2025-03-10');"
        "INSERT INTO habitations (id, nom, role, expositions, chauffage_combustion, groupe_electrogene, puits, "
        "logement, etage, pieces) VALUES "
        "(1, 'Maison', 'principal', 'inondation,submersion,feu-foret,seisme,mouvement-terrain,avalanche,ouragan,"
        "volcan,barrage,industriel,nucleaire', 1, 1, 1, 'appartement', 3, "
        "'[{\"niveau\":0,\"usage\":\"sejour\",\"uid\":\"s\",\"equipements\":[\"detecteur-fumee\",\"ordinateur-fixe\"]},"
        "{\"niveau\":1,\"usage\":\"chambre\",\"uid\":\"c\",\"equipements\":[]}]'),"
        "(2, 'Chalet', 'secondaire', '', 1, 0, 0, 'maison', 0, "
        "'[{\"niveau\":0,\"usage\":\"sejour\",\"uid\":\"s\",\"equipements\":[]}]');"
        "UPDATE habitations SET foyer_chauffage = 'ouvert' WHERE id = 2;"
        "INSERT INTO objets (habitation_id, piece_uid, genre, nom, peremption) VALUES "
        "(1, 's', 'lampe-torche', 'Vieille', '2025-02-01'), (1, 's', 'lampe-torche', 'Neuve', '2025-03-10');");
    test::HorlogeFixe horloge{20'148LL * 86'400'000};
    std::set<std::string> cles;
    for (std::int64_t lieu : {1, 2}) {
        const auto b = verifier_preparation(c, lieu, std::optional<std::vector<SiteRisque>>{}, std::nullopt, std::nullopt, nullptr, horloge);
        for (const auto& r : b.recommandations) {
            cles.insert(r.cle);
            std::string entree;
            for (const auto& [cle, francais] : fr_["constats"].items())
                if (rempli_par(francais, r.texte)) {
                    entree = cle;
                    break;
                }
            if (entree.empty()) {
                ADD_FAILURE() << r.cle << " has no template: " << r.texte;
                continue;
            }
            ASSERT_TRUE(en_["constats"].contains(entree)) << entree << " has no English";
            EXPECT_EQ(parametres(en_["constats"][entree]), parametres(fr_["constats"][entree])) << entree;
        }
        for (const auto& s : b.scenarios)
            for (const auto& raison : s.raisons) {
                bool trouve = false;
                for (const auto& [cle, francais] : fr_["expositions"].items())
                    if (francais == raison) trouve = en_["expositions"].contains(cle);
                EXPECT_TRUE(trouve) << s.scenario->id << ": " << raison;
            }
    }
    // The fixture must still raise the findings it was written for.
    for (const char* cle : {"refuge", "entretien-chauffage", "ramonage-date", "ascenseur", "debroussaillement",
                            "corne-de-brume", "puits", "groupe-electrogene", "bebe", "traitements", "allergies",
                            "animaux", "sacs-incomplets", "eau", "perimes", "objets-perimes", "ordinateur-sans-onduleur",
                            "detecteur-fumee-niveaux", "detecteur-fumee", "position"})
        EXPECT_TRUE(cles.contains(cle)) << cle;
}

TEST_F(TextesFrancaisDuCoeur, ReasonsOfTheUnitedKingdomLawAbsences) {
    for (const auto& [code, juridiction] : juridiction::lois_uk())
        for (const auto& a : juridiction.absents) {
            bool trouve = false;
            for (const auto& [cle, francais] : fr_["motifs_loi"].items())
                if (francais == a.motif) {
                    trouve = en_["motifs_loi"].contains(cle);
                    break;
                }
            EXPECT_TRUE(trouve) << code << " " << a.theme << ": " << a.motif;
        }
}

// The stock file names each category as the French page does.
TEST_F(TextesFrancaisDuCoeur, StockCategoriesOfTheInventoryFile) {
    ASSERT_FALSE(fr_["categories_stock"].empty());
    for (const auto& [cle, libelle] : fr_["categories_stock"].items())
        EXPECT_EQ(calculs::libelle_categorie_stock(cle), libelle.get<std::string>()) << cle;
}

}  // namespace
}  // namespace tarvik::preparation
