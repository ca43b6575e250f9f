// The texts the core gives in French only (emergency numbers, the French
// task catalogue, the reasons of the law absences) are shown in English
// through the interface's dictionaries: each must be there, word for word
// in French and with an English twin, or an English page shows it French.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <span>
#include <string>

#include "moteur/calculs/inventaire_csv.h"
#include "moteur/commun/ressources.h"
#include "moteur/juridiction/lois.h"
#include "moteur/preparation/numeros_urgence.h"
#include "moteur/preparation/profils.h"

namespace tarvik::ressources {
std::span<const Ressource> dictionnaires_interface();
}

namespace tarvik::preparation {
namespace {

nlohmann::json dictionnaire(std::string_view nom) {
    const Ressource* r = trouver_ressource(ressources::dictionnaires_interface(), nom);
    if (!r) ADD_FAILURE() << nom;
    return r ? nlohmann::json::parse(r->texte()) : nlohmann::json::object();
}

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

TEST_F(TextesFrancaisDuCoeur, FrenchPreparationTasks) {
    std::size_t taches = 0;
    for (const auto& t : catalogue_du_territoire(foyer::Territoire::france))
        if (t.phase == Phase::avant) {
            attendre("taches", t.scenario + "." + t.cle, t.texte);
            ++taches;
        }
    EXPECT_GT(taches, 0u);
    EXPECT_EQ(fr_["taches"].size(), taches) << "an entry the catalogue no longer has";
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
