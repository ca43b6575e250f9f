// The assistant page shows the core's fixed sentences for a French
// household (the refusals, the no-source reply, the start's failures) in
// English through the interface's dictionaries: each must be there word for
// word in French, with an English twin, or an English page shows it French.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app/assistant/demarrage_assistant.h"
#include "moteur/assistant/production_reponse.h"
#include "moteur/assistant/refus.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/dictionnaires.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

// The French text of a start that fails for a French household.
std::string echec_du_demarrage(const fs::path& donnees) {
    EtatAssistant etat(donnees, 16ull << 30, nullptr);
    try {
        (void)demarrer_assistant(etat, foyer::Territoire::france);
    } catch (const Erreur& e) {
        return e.what();
    }
    ADD_FAILURE() << "the start did not fail";
    return {};
}

TEST(TextesAssistant, FrenchFixedSentencesHaveTheirEnglishTwins) {
    test::DossierTemporaire d;
    const std::string sans_index = echec_du_demarrage(d.chemin());
    d.ecrire("index/pelmun.sqlite", "");
    const std::string sans_modele = echec_du_demarrage(d.chemin());

    const std::pair<const char*, std::string> attendus[] = {
        {"sans_source", std::string(assistant::reponse_sans_source(foyer::Territoire::france))},
        {"refus_armes", std::string(assistant::refus_armes_fr)},
        {"refus_diagnostic", std::string(assistant::refus_diagnostic_fr)},
        {"non_indexee", sans_index},
        {"sans_modele_recherche", sans_modele},
    };
    const auto fr = test::dictionnaire_interface("fr.json")["assistant_coeur"];
    const auto en = test::dictionnaire_interface("en.json")["assistant_coeur"];
    for (const auto& [cle, texte] : attendus) {
        EXPECT_EQ(fr.value(cle, std::string("(none)")), texte) << cle;
        EXPECT_TRUE(en.contains(cle)) << cle << " has no English";
    }
    EXPECT_EQ(fr.size(), std::size(attendus)) << "an entry the core no longer says";
}

}  // namespace
}  // namespace tarvik::app
